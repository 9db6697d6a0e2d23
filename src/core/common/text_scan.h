#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace slm {

// Small readers for fixed-shape texts (time texts, ISO 8601 times). Each reads at text[pos]
// and, when it succeeds, moves pos past what it read. Linear in what they read; no locale.

// minDigits to maxDigits decimal digits (as many as there are, up to maxDigits) as a number;
// nullopt when fewer than minDigits stand there.
inline std::optional<int> scanDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits)
{
    std::size_t at = pos;
    int value = 0;
    int count = 0;
    while (count < maxDigits && at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    if (count < minDigits)
        return std::nullopt;
    pos = at;
    return value;
}

// The character c.
inline bool scanChar(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace slm
