#pragma once

// Names, messages and small POSIX steps shared by the journal writer and the recovery of
// journals left behind. Internal to src/io.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace slm::journal_files {

// A journal being created is hidden under "." + its final name + this suffix.
inline constexpr std::string_view kCreatingSuffix = ".tmp";

inline std::string reasonText(int err)
{
    char buf[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(err, buf, sizeof buf);
#else
    if (strerror_r(err, buf, sizeof buf) != 0)
        return "error " + std::to_string(err);
    return buf;
#endif
}

inline std::string writeError(const std::string& path, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return "Disk full while accessing " + path + ".";
    return "Cannot write " + path + ": " + reasonText(err) + ".";
}

inline std::string removeError(const std::string& path, int err)
{
    return "Cannot remove " + path + ": " + reasonText(err) + ".";
}

// Flushes a folder's entries (a new or removed name) to disk; file systems that refuse it
// keep the change anyway, so the result does not matter.
inline void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

inline bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace slm::journal_files
