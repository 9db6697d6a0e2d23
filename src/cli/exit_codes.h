#pragma once

namespace slm::cli {

// Exit codes of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;        // wrong arguments; a usage text went to stderr
inline constexpr int kExitMeter = 3;        // the meter did not answer, went silent or the link was lost
inline constexpr int kExitFile = 4;         // a file could not be read, parsed or written
inline constexpr int kExitInterrupted = 130;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT

}  // namespace slm::cli
