#include "core/common/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace slm {

namespace {

// The length of the valid UTF-8 sequence at the start of text (1 to 4), or 0 when it does
// not start with one (stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    std::size_t length = 0;
    // low and high bound only the second byte. They narrow for E0 (no overlong three-byte forms),
    // ED (no surrogates), F0 (no overlong four-byte forms) and F4 (nothing past U+10FFFF).
    // Example: ED A0 80 fails because A0 is above 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        low = c == 0xe0 ? 0xa0 : 0x80;
        high = c == 0xed ? 0x9f : 0xbf;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        low = c == 0xf0 ? 0x90 : 0x80;
        high = c == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The size check runs before any byte after the first is read. Bytes after the second must be
    // plain continuation bytes, 80 to BF.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    }
    return length;
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += text[i++];
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (c < 0x80) {
            out += text[i++];
        } else if (const std::size_t n = utf8Length(text.substr(i))) {
            out += text.substr(i, n);
            i += n;
        } else {
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

std::string jsonNumber(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return "null";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, *value);
    return std::string(buf, result.ptr);
}

std::string jsonFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "null";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, result.ptr);
    // "-0.00" reads back as 0 but looks like a sign error.
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-')
        text.erase(0, 1);
    return text;
}

}  // namespace slm
