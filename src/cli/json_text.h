#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace slm::cli {

// s as a JSON string literal. Quotes and backslashes are escaped, and every byte outside
// printable ASCII is written as \u00XX, so the result is valid JSON whatever s holds.
std::string jsonString(std::string_view s);

// The shortest decimal text that reads back as exactly v (std::to_chars), locale-free;
// "null" for nullopt and for values that are not finite.
std::string jsonNumber(std::optional<double> v);

}  // namespace slm::cli
