#include "core/publish/mqtt_payloads.h"
#include "core/publish/mqtt_topics.h"

#include <cmath>
#include <gtest/gtest.h>

namespace slm {
namespace {

// 2026-12-08 13:05:09.123 UTC (computed apart from this code).
constexpr EpochMs kDecember = 1796735109123;

TEST(MqttTopics, StationIdsAndPrefixes)
{
    for (const char* id : {"a", "site-A_01", "0", "-_-"})
        EXPECT_TRUE(isValidStationId(id)) << id;
    for (const char* id : {"", "site a", "site/a", "s+", "s#", "caf\xc3\xa9", "a.b"})
        EXPECT_FALSE(isValidStationId(id)) << id;
    for (const char* prefix : {"slmeter", "site/noise", "a b", "/abs"})
        EXPECT_TRUE(isValidTopicPrefix(prefix)) << prefix;
    for (const char* prefix : {"", "slmeter/", "a/+/b", "a/#"})
        EXPECT_FALSE(isValidTopicPrefix(prefix)) << prefix;
    EXPECT_FALSE(isValidTopicPrefix(std::string_view("a\0b", 3)));
    EXPECT_FALSE(isValidTopicPrefix(std::string(201, 'p')));
}

TEST(MqttTopics, EveryTopicOfAStation)
{
    const MqttTopics t = MqttTopics::forStation("site/noise", "north-1");
    EXPECT_EQ(t.status, "site/noise/north-1/status");
    EXPECT_EQ(t.level, "site/noise/north-1/level");
    EXPECT_EQ(t.interval, "site/noise/north-1/interval");
    EXPECT_EQ(t.levelDiscovery, "homeassistant/sensor/slmeter_north-1_level/config");
    EXPECT_EQ(t.leqDiscovery, "homeassistant/sensor/slmeter_north-1_leq/config");
}

TEST(MqttPayloads, LevelMessage)
{
    const LevelRecord r{12, "north-1", kDecember, 3600, 62.4, "dBA", 0.1};
    EXPECT_EQ(levelPayload(r), R"({"seq":12, "time":"2026-12-08T14:05:09.123+01:00", "level":62.4, "unit":"dBA"})");
    const LevelRecord c{7, "s", 0, 0, 101.0, "dBC", 1.0};
    EXPECT_EQ(levelPayload(c), R"({"seq":7, "time":"1970-01-01T00:00:00.000+00:00", "level":101, "unit":"dBC"})");
}

TEST(MqttPayloads, IntervalMessage)
{
    IntervalRecord r;
    r.seq = 3;
    r.station = "north-1";
    r.startMs = kDecember - 9123;  // 14:05:00.000 local
    r.seconds = 60;
    r.count = 600;
    r.unit = "dBA";
    r.leq = 63.266;
    r.max = 71.2;
    r.min = 55.0;
    r.l10 = 66.15;
    r.l90 = 57.3;
    EXPECT_EQ(intervalPayload(r, 3600), R"({"seq":3, "start":"2026-12-08T14:05:00.000+01:00", "seconds":60, "count":600, )"
                                        R"("unit":"dBA", "leq":63.27, "max":71.20, "min":55.00, "l10":66.15, "l90":57.30})");
    r.l10 = std::nan("");
    r.l90 = std::nan("");
    EXPECT_NE(intervalPayload(r, 3600).find(R"("l10":null, "l90":null})"), std::string::npos);
}

TEST(MqttPayloads, DiscoveryConfigsPointAtTheStationsTopics)
{
    const MqttTopics t = MqttTopics::forStation("slmeter", "north-1");
    const std::string level = levelDiscoveryPayload(t, "north-1");
    for (const char* piece : {R"("unique_id":"slmeter_north-1_level")", R"("state_topic":"slmeter/north-1/level")",
                              R"("value_template":"{{ value_json.level }}")", R"("device_class":"sound_pressure")",
                              R"("availability_topic":"slmeter/north-1/status")", R"("payload_available":"online")",
                              R"("payload_not_available":"offline")", R"("identifiers":["slmeter_north-1"])"})
        EXPECT_NE(level.find(piece), std::string::npos) << piece << " in " << level;
    const std::string leq = leqDiscoveryPayload(t, "north-1");
    for (const char* piece : {R"("unique_id":"slmeter_north-1_leq")", R"("state_topic":"slmeter/north-1/interval")",
                              R"("value_template":"{{ value_json.leq }}")", R"("identifiers":["slmeter_north-1"])"})
        EXPECT_NE(leq.find(piece), std::string::npos) << piece << " in " << leq;
    // A prefix with characters JSON must escape stays valid JSON.
    const MqttTopics odd = MqttTopics::forStation("a\"b", "s");
    EXPECT_NE(levelDiscoveryPayload(odd, "s").find(R"("state_topic":"a\"b/s/level")"), std::string::npos);
}

}  // namespace
}  // namespace slm
