#pragma once

#include <string>
#include <string_view>

namespace slm {

// One CSV field (RFC 4180): the text as it is, or in double quotes (inner quotes doubled)
// when it holds a comma, a double quote, CR or LF.
std::string csvField(std::string_view text);

}  // namespace slm
