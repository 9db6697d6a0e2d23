#pragma once

#include "cli/arguments.h"
#include "core/samples/group_list.h"

#include <optional>
#include <string>

namespace slm::cli {

// The one positional argument of convert and report (IN.txt); the problem for the usage
// error otherwise.
std::string checkSingleInput(const Arguments& args);

// Prints "slmeter <command>: <message>" on stderr; returns kExitFile.
int fileProblem(const std::string& command, const std::string& message);

// Reads the text data file `in` as the Open command does: its samples as group 0, with the
// statistics the data-logger window shows for it. nullopt when the file cannot be read, is not
// a data file, has a bad line or holds no samples; the reason (with the file name) is then
// already printed. `purpose` finishes "nothing to ..." for a file without samples.
std::optional<ShownGroup> readInputGroup(const std::string& command, const std::string& in, const char* purpose);

}  // namespace slm::cli
