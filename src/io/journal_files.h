#pragma once

// Names, messages and small POSIX steps shared by the journal writer and the recovery of
// journals left behind. Internal to src/io.

#include "io/posix_file_steps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace slm::journal_files {

// A journal being created is hidden under "." + its final name + this suffix.
inline constexpr std::string_view kCreatingSuffix = ".tmp";

using posix_file_steps::reasonText;
using posix_file_steps::syncFolder;
using posix_file_steps::writeError;

inline std::string removeError(const std::string& path, int err)
{
    return "Cannot remove " + path + ": " + reasonText(err) + ".";
}

inline bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace slm::journal_files
