#include "core/samples/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace slm {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view skipSpace(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Parses an optional sign and an unsigned number at the front of text, as strtod does.
// Returns the value and the number of characters used (0 when there is no number).
struct Prefix {
    double value = 0.0;
    std::size_t used = 0;
    bool inRange = true;
};

Prefix parsePrefix(std::string_view text, bool allowHex)
{
    Prefix p;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    std::chars_format format = std::chars_format::general;
    if (allowHex && last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        const char* digits = first + 2;
        const bool hasDigit = digits < last
            && (isHexDigit(*digits) || (*digits == '.' && digits + 1 < last && isHexDigit(digits[1])));
        if (hasDigit) {
            first = digits;
            format = std::chars_format::hex;
        }
    }
    // from_chars takes no sign of its own here: a second sign ("+-1") is not a number.
    if (first < last && (*first == '+' || *first == '-'))
        return p;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, v, format);
    if (ptr == first)
        return p;
    p.used = static_cast<std::size_t>(ptr - text.data());
    p.inRange = ec != std::errc::result_out_of_range;
    p.value = negative ? -v : v;
    return p;
}

}  // namespace

std::string formatFixed(double value, int decimals, int width)
{
    char buf[400];  // the largest double in fixed notation with a few decimals fits
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text = ec == std::errc{} ? std::string(buf, ptr) : std::string();
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

double parseLeadingNumber(std::string_view text)
{
    const Prefix p = parsePrefix(skipSpace(text), true);
    if (p.used == 0 || !p.inRange || !std::isfinite(p.value))
        return 0.0;
    return p.value;
}

std::optional<double> parseNumber(std::string_view text)
{
    const std::string_view body = skipSpace(text);
    const Prefix p = parsePrefix(body, false);
    if (p.used == 0 || !p.inRange || !std::isfinite(p.value))
        return std::nullopt;
    // from_chars also reads "inf" and "nan"; those are refused above as not finite.
    if (!skipSpace(body.substr(p.used)).empty())
        return std::nullopt;
    return p.value;
}

}  // namespace slm
