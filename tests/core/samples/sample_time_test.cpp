/*
 * Checks turning a sample into a wall-clock instant with the zone offset of that instant, and back
 * into time text. Under the Berlin zone the offset is 3600 s in winter and 7200 s in summer. A
 * real-time sample keeps its millisecond instant. A sample without one is read from its
 * day-month-year text at whole seconds, and an impossible month gives no instant. TZ returns to
 * UTC at the end.
 */
#include "core/samples/sample_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace slm {
namespace {

TEST(SampleTime, ClockCarriesTheZoneOffsetOfItsInstant)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const struct {
        const char* name;
        Sample sample;
        std::optional<WallTime> clock;
    } cases[] = {
        // Instants computed apart from this code (UTC 13:05:09.300 and 10:00:00.045).
        {"real-time sample in winter", Sample{50, "08-12-2026,14:05:09", "dBA", 0, 1, wallTimeAt(1796735109300)},
         WallTime{1796735109300, 3600}},
        {"real-time sample in summer", Sample{50, "01-07-2026,12:00:00", "dBA", 0, 1, wallTimeAt(1782900000045)},
         WallTime{1782900000045, 7200}},
        {"text file sample", Sample{50, "08-12-2026,14:05:09", "dBA", 0, 1}, WallTime{1796735109000, 3600}},
        {"logger sample", Sample{50, "01-07-2026,2:00:00", "dBA", 1, 1}, WallTime{1782864000000, 7200}},
        {"invalid time text", Sample{50, "08-13-2026,14:05:09", "dBA", 0, 1}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleWallTime(c.sample), c.clock) << c.name;
    EXPECT_EQ(sampleTimeText(WallTime{1796735109300, 3600}), "08-12-2026,14:05:09");
    // The text follows the offset carried in the value, not TZ: 13:05:09 UTC at −5 h reads
    // 08:05:09.
    EXPECT_EQ(sampleTimeText(WallTime{1796735109300, -5 * 3600}), "08-12-2026,08:05:09");
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
}  // namespace slm
