#pragma once

#include <string>
#include <string_view>

namespace slm {

inline constexpr const char* kDefaultTopicPrefix = "slmeter";
inline constexpr const char* kStatusOnline = "online";
inline constexpr const char* kStatusOffline = "offline";

// A station id: one or more of A-Z, a-z, 0-9, '_' and '-'.
bool isValidStationId(std::string_view id);

// A topic prefix: not empty, at most 200 bytes, no '+', '#' or NUL (MQTT wildcards cannot
// be published to), and not ending in '/'.
bool isValidTopicPrefix(std::string_view prefix);

// The topics of one station under prefix P: P/ID/status (retained "online"/"offline"),
// P/ID/level (one message per sample), P/ID/interval (one per closed interval), and the
// retained Home Assistant discovery configs of the current level and the interval Leq.
struct MqttTopics {
    std::string status;
    std::string level;
    std::string interval;
    std::string levelDiscovery;  // homeassistant/sensor/slmeter_<ID>_level/config
    std::string leqDiscovery;    // homeassistant/sensor/slmeter_<ID>_leq/config

    static MqttTopics forStation(std::string_view prefix, std::string_view station);
};

}  // namespace slm
