#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace slm {

// Pieces of JSON text, locale-free.

// text as a JSON string literal: quotes, backslashes and control characters escaped, valid
// UTF-8 kept as it is, and each byte that is not part of valid UTF-8 written as U+FFFD, so
// the result is valid JSON whatever text holds.
std::string jsonString(std::string_view text);

// The shortest decimal text that reads back as exactly value ("62.4", "60", "-0.5");
// "null" for nullopt, NaN and the infinities, which JSON cannot carry.
std::string jsonNumber(std::optional<double> value);

// value with exactly `decimals` decimals, rounded as printf rounds ("63.27"); "null" for
// NaN and the infinities.
std::string jsonFixed(double value, int decimals);

}  // namespace slm
