/*
 * Renders the JSON message bodies published over MQTT. Each function concatenates fields in a
 * fixed order. The jsonString, jsonNumber and jsonFixed helpers produce the escaping and number
 * text. The two discovery functions share one builder that differs only in the sensor's suffix,
 * display name, state topic and JSON field.
 */
#include "core/publish/mqtt_payloads.h"

#include "core/common/iso_time.h"
#include "core/common/json_text.h"

namespace slm {

namespace {

constexpr int kIntervalDecimals = 2;

// Both discovery configs share the device identifier "slmeter_<station>", which groups them under
// one Home Assistant device. The unique id adds the sensor's suffix: station "hall" gives
// "slmeter_hall_level". The value template extracts `field` from the JSON published on the state
// topic. Availability follows the station's status topic with the online and offline strings.
std::string discoveryPayload(const MqttTopics& topics, std::string_view station, std::string_view what,
                             std::string_view name, const std::string& stateTopic, std::string_view field)
{
    const std::string id = "slmeter_" + std::string(station);
    const std::string uniqueId = id + "_" + std::string(what);
    return "{\"name\":" + jsonString(name) + ", \"unique_id\":" + jsonString(uniqueId)
         + ", \"state_topic\":" + jsonString(stateTopic) + ", \"value_template\":"
         + jsonString("{{ value_json." + std::string(field) + " }}")
         + ", \"unit_of_measurement\":\"dB\", \"device_class\":\"sound_pressure\", \"state_class\":\"measurement\""
         + ", \"availability_topic\":" + jsonString(topics.status) + ", \"payload_available\":"
         + jsonString(kStatusOnline) + ", \"payload_not_available\":" + jsonString(kStatusOffline)
         + ", \"device\":{\"identifiers\":[" + jsonString(id) + "], \"name\":" + jsonString("slmeter " + std::string(station))
         + "}}";
}

}  // namespace

std::string levelPayload(const LevelRecord& record)
{
    // The time is formatted with the record's own UTC offset. The level goes through jsonNumber
    // rather than the fixed two decimals used for intervals.
    return "{\"seq\":" + std::to_string(record.seq) + ", \"time\":" + jsonString(formatIsoTime(record.timeMs, record.utcOffsetS))
         + ", \"level\":" + jsonNumber(record.level) + ", \"unit\":" + jsonString(record.unit) + "}";
}

std::string intervalPayload(const IntervalRecord& record, std::int32_t utcOffsetS)
{
    // The offset comes from the caller, because the interval record carries no offset of its own.
    return "{\"seq\":" + std::to_string(record.seq) + ", \"start\":" + jsonString(formatIsoTime(record.startMs, utcOffsetS))
         + ", \"seconds\":" + std::to_string(record.seconds) + ", \"count\":" + std::to_string(record.count)
         + ", \"unit\":" + jsonString(record.unit) + ", \"leq\":" + jsonFixed(record.leq, kIntervalDecimals)
         + ", \"max\":" + jsonFixed(record.max, kIntervalDecimals) + ", \"min\":" + jsonFixed(record.min, kIntervalDecimals)
         + ", \"l10\":" + jsonFixed(record.l10, kIntervalDecimals) + ", \"l90\":" + jsonFixed(record.l90, kIntervalDecimals)
         + "}";
}

std::string levelDiscoveryPayload(const MqttTopics& topics, std::string_view station)
{
    return discoveryPayload(topics, station, "level", "Sound level", topics.level, "level");
}

std::string leqDiscoveryPayload(const MqttTopics& topics, std::string_view station)
{
    // The Leq sensor reads the interval topic and picks the "leq" field from each interval
    // message.
    return discoveryPayload(topics, station, "leq", "Leq", topics.interval, "leq");
}

}  // namespace slm
