#pragma once

#include "core/common/command_help.h"

#include <string>

namespace slm::docgen {

// A bash completion script for the program, taken from its help: command names, each
// command's options (and --help), option values and operands by their Completion kind.
// Needs bash 4 (compopt, mapfile); sourced by bash-completion by the program's name.
std::string formatBashCompletion(const ProgramHelp& help);

}  // namespace slm::docgen
