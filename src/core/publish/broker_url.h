#pragma once

#include <string>
#include <string_view>

namespace slm {

// Where the MQTT broker listens.
struct BrokerUrl {
    bool tls = false;  // mqtts://
    std::string host;  // a name or an address (IPv6 without its brackets)
    int port = 1883;

    bool operator==(const BrokerUrl&) const = default;
};

struct BrokerUrlResult {
    BrokerUrl url;
    // Empty on success; otherwise a sentence naming the URL as given.
    std::string error;

    bool ok() const { return error.empty(); }
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;

// "mqtt://HOST[:PORT][/]" or "mqtts://HOST[:PORT][/]"; an IPv6 address in brackets
// ("mqtt://[::1]:1884"). The port defaults to 1883 (mqtt) or 8883 (mqtts). A user or a
// password in the URL is refused, so a password never stands on a command line; so are
// paths, queries and ports outside 1..65535.
BrokerUrlResult parseBrokerUrl(std::string_view text);

// "localhost" (any case, with or without a final dot), 127.0.0.0/8 written as four decimal
// numbers, and "::1" (also written out in full). Names are not resolved.
bool isLoopbackHost(std::string_view host);

// Whether a password may be sent to this broker: over TLS, or to the loopback.
bool passwordAllowed(const BrokerUrl& url);

}  // namespace slm
