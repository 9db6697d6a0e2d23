#pragma once

#include "core/common/command_help.h"

#include <string>

namespace slm::cli {

// True when word names one of slmeter's headless subcommands (or "help").
bool isSubcommand(const std::string& word);

// Runs the subcommand in argv[1] with the rest of argv; returns the process exit code
// (see exit_codes.h). Messages go to stderr, results to stdout. "help [COMMAND]" and a
// "--help" or "-h" among a command's words print that help on stdout and return 0.
int run(int argc, char** argv);

// The help of slmeter and all its commands.
const ProgramHelp& programHelp();

// The usage lines of all subcommands and the exit codes (printed on usage errors).
std::string usageText();

}  // namespace slm::cli
