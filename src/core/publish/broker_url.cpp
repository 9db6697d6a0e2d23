/*
 * Parses the broker URL given by the user and decides whether a password may be sent to that host.
 * parseBrokerUrl splits the text into scheme, host and port in a fixed order of checks and stops
 * at the first failure with a sentence naming the text. isLoopbackHost recognises loopback names
 * and addresses from their text alone, and passwordAllowed combines that test with the TLS flag.
 */
#include "core/publish/broker_url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace slm {

namespace {

// Wraps the URL in double quotes so error sentences show exactly what was given.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    // Each char is converted to unsigned char before tolower, because passing a negative char
    // value is undefined.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isIpv4Loopback(std::string_view host)
{
    int parts = 0;
    int first = -1;
    std::size_t pos = 0;
    while (pos <= host.size()) {
        // When no dot is left, find returns npos and min clamps it to the end. The last part then
        // runs to the end, and pos moves past size, which ends the loop.
        const std::size_t dot = std::min(host.find('.', pos), host.size());
        const std::string_view part = host.substr(pos, dot - pos);
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() || value > 255)
            return false;
        if (parts == 0)
            first = value;
        ++parts;
        pos = dot + 1;
    }
    return parts == 4 && first == 127;
}

bool isIpv6Loopback(std::string_view host)
{
    // Only two spellings are accepted: "::1", or eight hex groups of seven zeros and then 1. Other
    // compressed forms such as "0::1" contain an empty group and are refused.
    const std::string h = lower(host);
    if (h == "::1")
        return true;
    // Written out: seven zero groups, then 1.
    int groups = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t colon = h.find(':', pos);
        // When no colon is left, the group extends to the end of the host.
        const std::string_view group = std::string_view(h).substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(group.data(), group.data() + group.size(), value, 16);
        if (group.empty() || group.size() > 4 || ec != std::errc() || end != group.data() + group.size())
            return false;
        ++groups;
        if (colon == std::string::npos)
            return groups == 8 && value == 1;
        if (value != 0)
            return false;
        pos = colon + 1;
    }
}

}  // namespace

BrokerUrlResult parseBrokerUrl(std::string_view text)
{
    BrokerUrlResult result;
    std::string_view rest;
    if (startsWith(text, "mqtt://")) {
        rest = text.substr(7);
        result.url.port = kMqttPort;
    } else if (startsWith(text, "mqtts://")) {
        rest = text.substr(8);
        result.url.tls = true;
        result.url.port = kMqttsPort;
    } else {
        result.error = "The MQTT URL " + quoted(text) + " does not begin with mqtt:// or mqtts://.";
        return result;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.find('@') != std::string_view::npos) {
        result.error = "The MQTT URL " + quoted(text)
                     + " holds a user or a password: give them with --mqtt-user and --mqtt-password-file.";
        return result;
    }
    if (rest.find_first_of("/?#") != std::string_view::npos) {
        result.error = "The MQTT URL " + quoted(text) + " has a path; only mqtt://HOST[:PORT] is read.";
        return result;
    }

    std::string_view host;
    std::string_view port;
    // Inside brackets the host keeps its colons. For example, "[::1]:1884" gives host "::1" and
    // port "1884".
    if (startsWith(rest, "[")) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            result.error = "The MQTT URL " + quoted(text) + " has an unclosed \"[\".";
            return result;
        }
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                result.error = "The MQTT URL " + quoted(text) + " has text after the address.";
                return result;
            }
            port = after.substr(1);
            if (port.empty()) {
                result.error = "The MQTT URL " + quoted(text) + " has an empty port.";
                return result;
            }
        }
    } else {
        // Without brackets, the first colon splits host from port. "a:b:c" gives port "b:c", which
        // fails the number check. An unbracketed "::1" gives an empty host.
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            if (port.empty()) {
                result.error = "The MQTT URL " + quoted(text) + " has an empty port.";
                return result;
            }
        }
    }
    if (host.empty()) {
        result.error = "The MQTT URL " + quoted(text) + " names no host.";
        return result;
    }
    if (!port.empty()) {
        int value = 0;
        // from_chars must consume the whole port string. "+80" and "80x" fail the parse. "-1" and
        // "0" parse but are rejected by the range check.
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            result.error = "The MQTT URL " + quoted(text) + " has a port that is not a number from 1 to 65535.";
            return result;
        }
        result.url.port = value;
    }
    // The host is stored only after every check has passed.
    result.url.host = std::string(host);
    return result;
}

bool isLoopbackHost(std::string_view host)
{
    std::string h = lower(host);
    // One final dot is removed, so "LOCALHOST." and "127.0.0.1." both count as loopback.
    if (!h.empty() && h.back() == '.')
        h.pop_back();
    return h == "localhost" || isIpv4Loopback(h) || isIpv6Loopback(h);
}

bool passwordAllowed(const BrokerUrl& url)
{
    // The host is compared as written. A name that resolves to a loopback address is not
    // recognised unless it is "localhost".
    return url.tls || isLoopbackHost(url.host);
}

}  // namespace slm
