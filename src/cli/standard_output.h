#pragma once

#include <string_view>

namespace slm::cli {

// Writes text to standard output and flushes it. False when it could not be written (the
// reader went away: SIGPIPE is ignored in every command, so this is EPIPE): the command
// then ends as an interrupt would.
bool writeStandardOutput(std::string_view text);

}  // namespace slm::cli
