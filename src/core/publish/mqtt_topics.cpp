/*
 * Validates user-given station ids and topic prefixes, and derives every MQTT topic name of one
 * station from the prefix and the id.
 */
#include "core/publish/mqtt_topics.h"

namespace slm {

bool isValidStationId(std::string_view id)
{
    if (id.empty())
        return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool isValidTopicPrefix(std::string_view prefix)
{
    // The string_view is given an explicit length of 3 so that the NUL is part of the searched
    // set. Built from the literal alone, it would stop at the NUL.
    return !prefix.empty() && prefix.size() <= 200 && prefix.find_first_of(std::string_view("+#\0", 3)) == std::string_view::npos
        && prefix.back() != '/';
}

MqttTopics MqttTopics::forStation(std::string_view prefix, std::string_view station)
{
    // For example, prefix "slmeter" and station "hall" give "slmeter/hall/status",
    // "slmeter/hall/level" and "slmeter/hall/interval".
    const std::string base = std::string(prefix) + "/" + std::string(station) + "/";
    // Discovery topics always sit under "homeassistant/", whatever the prefix.
    const std::string node = "homeassistant/sensor/slmeter_" + std::string(station);
    return MqttTopics{base + "status", base + "level", base + "interval", node + "_level/config", node + "_leq/config"};
}

}  // namespace slm
