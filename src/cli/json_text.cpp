#include "cli/json_text.h"

#include <charconv>
#include <cmath>

namespace slm::cli {

std::string jsonString(std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string jsonNumber(std::optional<double> v)
{
    if (!v || !std::isfinite(*v))
        return "null";
    char buf[32];
    // The shortest round-trip form of a double fits well within 32 chars; a failed conversion
    // still yields "null" rather than partial text.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v);
    if (ec != std::errc())
        return "null";
    return std::string(buf, end);
}

}  // namespace slm::cli
