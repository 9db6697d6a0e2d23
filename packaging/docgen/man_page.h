#pragma once

#include "core/common/command_help.h"

#include <string>

namespace slm::docgen {

// The manual page (man(7) macros) of a program: NAME, SYNOPSIS, DESCRIPTION, OPTIONS,
// COMMANDS, EXIT STATUS, FILES, SEE ALSO, all taken from its help.
std::string formatManPage(const ProgramHelp& help);

// Text escaped for roff: backslashes, the dashes of option words (so they print and paste as
// ASCII hyphen-minus), and a leading dot or quote that would start a request.
std::string roffText(const std::string& text);

}  // namespace slm::docgen
