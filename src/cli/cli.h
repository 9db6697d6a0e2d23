#pragma once

#include <string>

namespace slm::cli {

// True when word names one of slmeter's headless subcommands.
bool isSubcommand(const std::string& word);

// Runs the subcommand in argv[1] with the rest of argv; returns the process exit code
// (see exit_codes.h). Messages go to stderr, results to stdout.
int run(int argc, char** argv);

// The usage text of all subcommands (printed on usage errors and for --help).
const char* usageText();

}  // namespace slm::cli
