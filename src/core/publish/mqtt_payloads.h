#pragma once

#include "core/logbook/interval_record.h"
#include "core/logbook/level_record.h"
#include "core/publish/mqtt_topics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace slm {

// JSON bodies of the messages. Times are local ISO 8601 with milliseconds and the offset;
// a level as the meter gave it (shortest exact text), interval figures with two decimals,
// a figure that could not be computed as null.

// {"seq":12, "time":"2026-12-08T14:05:09.100+01:00", "level":62.4, "unit":"dBA"}
std::string levelPayload(const LevelRecord& record);

// {"seq":3, "start":"2026-12-08T14:05:00.000+01:00", "seconds":60, "count":600,
//  "unit":"dBA", "leq":63.27, "max":71.2, "min":55.0, "l10":66.1, "l90":57.3}
// utcOffsetS: the local zone's offset at the start.
std::string intervalPayload(const IntervalRecord& record, std::int32_t utcOffsetS);

// Home Assistant discovery configs (retained) of the station's current level and of its
// interval Leq: a sound-pressure sensor in dB reading the station's level or interval
// topic, available while its status is "online".
std::string levelDiscoveryPayload(const MqttTopics& topics, std::string_view station);
std::string leqDiscoveryPayload(const MqttTopics& topics, std::string_view station);

}  // namespace slm
