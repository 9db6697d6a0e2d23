/*
 * Checks LoggerDecoder, which turns a dump of the meter's logger memory into timed Sample rows. A
 * dump is a series of groups, each an eight-byte header closed by the AC marker and followed by
 * two-byte BCD readings, and DD ends the dump. The header sets a time cursor that moves by the
 * group's interval for each reading slot, through the local calendar and time zone. The decoder
 * keeps the cursor and group count between decode calls, and bad readings are skipped and counted
 * by reason in SkippedReadings.
 */
#include "core/protocol/logger_decoder.h"

#include "core/protocol/meter_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

using test::Bytes;
using test::concat;

// Group header: weighting, year, month, day, hour byte, minute, second, interval; then AC.
Bytes group(std::uint8_t weighting, std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
            std::uint8_t minute, std::uint8_t second, std::uint8_t interval)
{
    // All fields are BCD as sent, except the weighting (0xAA gives dBA and 0xBB gives dBC in these
    // tests) and the hour byte, which follows meterHour; 0xAC closes the header.
    return {weighting, year, month, day, hour, minute, second, interval, 0xAC};
}

// DD ends the dump, and any bytes after it are ignored.
const Bytes kEnd{0xDD};

// Pulls out the time texts so a case compares only timing.
std::vector<std::string> times(const std::vector<Sample>& samples)
{
    std::vector<std::string> out;
    for (const Sample& s : samples)
        out.push_back(s.timeText);
    return out;
}

class LoggerDecoderTest : public ::testing::Test {
protected:
    // Pins the zone so calendar results do not depend on the machine; the daylight-saving tests
    // switch it again.
    void SetUp() override { test::useTimeZone("UTC0"); }
    LoggerDecoder decoder;
};

TEST_F(LoggerDecoderTest, OneGroupTwoReadings)
{
    // The header is 2021-12-08 at 9:05:00 with a 1 s interval. Readings 02 35 and 02 36 are 23.5
    // and 23.6, one second apart, and hours print without a leading zero.
    const auto r = decoder.decode(Bytes{0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01, 0xAC, 0x02, 0x35, 0x02, 0x36, 0xDD});
    const std::vector<Sample> expected{{23.5, "08-12-2021,9:05:00", "dBA", 1, 1.0}, {23.6, "08-12-2021,9:05:01", "dBA", 1, 1.0}};
    EXPECT_EQ(r.samples, expected);
    EXPECT_EQ(r.skipped, SkippedReadings{});
    EXPECT_EQ(decoder.loggerGroup(), 1);
    // lastLevel is the last decoded value, 23.6.
    EXPECT_DOUBLE_EQ(decoder.cursor().lastLevel, 23.6);
    EXPECT_EQ(decoder.cursor().second, 2) << "the cursor holds the time of the next reading";
}

TEST_F(LoggerDecoderTest, TwoGroupsEachRestartTheCursor)
{
    // 10 42 reads as 104.2, so a hundreds digit is allowed. The second header, dBC with hour byte
    // 0x32, restarts at 12:30:10 with its own 5 s interval instead of carrying the first cursor
    // on.
    const auto r = decoder.decode(concat({group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x02), {0x10, 0x42, 0x02, 0x35},
                                          group(0xBB, 0x22, 0x01, 0x15, 0x32, 0x30, 0x10, 0x05), {0x05, 0x00}, kEnd}));
    const std::vector<Sample> expected{{104.2, "08-12-2021,9:05:00", "dBA", 1, 2.0},
                                       {23.5, "08-12-2021,9:05:02", "dBA", 1, 2.0},
                                       {50.0, "15-01-2022,12:30:10", "dBC", 2, 5.0}};
    EXPECT_EQ(r.samples, expected);
    // loggerGroup counts the headers seen, here 2.
    EXPECT_EQ(decoder.loggerGroup(), 2);
}

TEST_F(LoggerDecoderTest, HourByteAndIntervalZero)
{
    struct Case {
        std::uint8_t hour, interval;
        std::vector<std::string> times;
    };
    // Interval 0 stamps every reading with the header time, while 0x30 steps 30 s, putting the
    // third reading at 13:01:00.
    const Case cases[] = {
        {0x32, 0x00, {"08-12-2021,12:00:00", "08-12-2021,12:00:00", "08-12-2021,12:00:00"}},  // 24 -> 12
        {0x21, 0x00, {"08-12-2021,13:00:00", "08-12-2021,13:00:00", "08-12-2021,13:00:00"}},
        {0x21, 0x30, {"08-12-2021,13:00:00", "08-12-2021,13:00:30", "08-12-2021,13:01:00"}},
    };
    for (const Case& c : cases) {
        LoggerDecoder d;
        const auto r = d.decode(concat({group(0xAA, 0x21, 0x12, 0x08, c.hour, 0x00, 0x00, c.interval), {0x02, 0x35, 0x02, 0x35, 0x02, 0x35}, kEnd}));
        EXPECT_EQ(times(r.samples), c.times) << "hour byte " << int(c.hour) << " interval " << int(c.interval);
    }
}

TEST_F(LoggerDecoderTest, CalendarRollOver)
{
    struct Case {
        const char* what;
        Bytes header;
        std::vector<std::string> times;
    };
    // Seconds roll into minutes, hours, days, months and years: 30 April 23:59:30 plus 30 s gives
    // 1 May, and 2024 gets a 29 February while 2021 does not.
    const Case cases[] = {
        {"midnight", group(0xAA, 0x21, 0x12, 0x08, 0x31, 0x59, 0x59, 0x01), {"08-12-2021,23:59:59", "09-12-2021,0:00:00"}},
        {"month end", group(0xAA, 0x21, 0x04, 0x30, 0x31, 0x59, 0x30, 0x30), {"30-04-2021,23:59:30", "01-05-2021,0:00:00"}},
        {"year end", group(0xAA, 0x21, 0x12, 0x31, 0x31, 0x59, 0x59, 0x01), {"31-12-2021,23:59:59", "01-01-2022,0:00:00"}},
        {"not a leap year", group(0xAA, 0x21, 0x02, 0x28, 0x31, 0x59, 0x59, 0x01), {"28-02-2021,23:59:59", "01-03-2021,0:00:00"}},
        {"leap year", group(0xAA, 0x24, 0x02, 0x28, 0x31, 0x59, 0x59, 0x01), {"28-02-2024,23:59:59", "29-02-2024,0:00:00"}},
    };
    for (const Case& c : cases) {
        LoggerDecoder d;
        const auto r = d.decode(concat({c.header, {0x02, 0x35, 0x02, 0x36}, kEnd}));
        EXPECT_EQ(times(r.samples), c.times) << c.what;
    }
}

TEST_F(LoggerDecoderTest, DaylightSavingStartSkipsTheMissingHour)
{
    test::useTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 28 March 2021: clocks go from 02:00 to 03:00.
    const auto r = decoder.decode(concat({group(0xAA, 0x21, 0x03, 0x28, 0x01, 0x59, 0x30, 0x30), {0x02, 0x35, 0x02, 0x35, 0x02, 0x35}, kEnd}));
    EXPECT_EQ(times(r.samples), (std::vector<std::string>{"28-03-2021,1:59:30", "28-03-2021,3:00:00", "28-03-2021,3:00:30"}));
}

TEST_F(LoggerDecoderTest, DaylightSavingEndRepeatsTheHourOnce)
{
    test::useTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // 31 October 2021: clocks go from 03:00 back to 02:00. 80 readings 99 s apart from 01:30
    // span 2 h 10 min 21 s of real time, so the last one shows 02:40:21 on the clock.
    Bytes readings;
    for (int i = 0; i < 80; ++i)
        readings.insert(readings.end(), {0x02, 0x35});
    // Interval 0x99 is 99 s, starting at 1:30:00 summer time.
    const auto r = decoder.decode(concat({group(0xAA, 0x21, 0x10, 0x31, 0x01, 0x30, 0x00, 0x99), readings, kEnd}));
    ASSERT_EQ(r.samples.size(), 80u);
    EXPECT_EQ(r.samples.front().timeText, "31-10-2021,1:30:00");
    EXPECT_EQ(r.samples[37].timeText, "31-10-2021,2:31:03");  // 37 x 99 s = 1 h 1 min 3 s, still summer time
    // 38 × 99 s is 1 h 2 min 42 s, still before the clocks go back at 3:00 summer time.
    EXPECT_EQ(r.samples[38].timeText, "31-10-2021,2:32:42");
    EXPECT_EQ(r.samples[55].timeText, "31-10-2021,2:00:45");  // 55 x 99 s = 1 h 30 min 45 s: the hour again
    EXPECT_EQ(r.samples.back().timeText, "31-10-2021,2:40:21");
}

TEST_F(LoggerDecoderTest, MalformedReadingsAreSkippedAndCounted)
{
    struct Case {
        const char* what;
        Bytes dump;
        std::vector<std::string> times;
        std::vector<double> values;
        long notDecimal;
    };
    const Bytes header = group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01);
    // The first case shows that a failed reading still uses up its slot, so 02 37 gets 9:05:02.
    const Case cases[] = {
        {"hex letter: its time slot passes", concat({header, {0x02, 0x35, 0x0A, 0x00, 0x02, 0x37}, kEnd}),
         {"08-12-2021,9:05:00", "08-12-2021,9:05:02"}, {23.5, 23.7}, 1},
        {"trailing single byte before the end", concat({header, {0x02, 0x35, 0x02}, kEnd}), {"08-12-2021,9:05:00"}, {23.5}, 1},
        // 0A C0 holds the text "ac" across its bytes: not a group marker.
        {"marker only as a whole byte", concat({header, {0x02, 0x35, 0x0A, 0xC0, 0x02, 0x36}, kEnd}),
         {"08-12-2021,9:05:00", "08-12-2021,9:05:02"}, {23.5, 23.6}, 1},
        {"bytes after the end are ignored", concat({header, {0x02, 0x35}, kEnd, {0x02, 0x36, 0xAC}}), {"08-12-2021,9:05:00"}, {23.5}, 0},
    };
    for (const Case& c : cases) {
        LoggerDecoder d;
        const auto r = d.decode(c.dump);
        EXPECT_EQ(times(r.samples), c.times) << c.what;
        std::vector<double> values;
        for (const Sample& s : r.samples)
            values.push_back(s.value);
        EXPECT_EQ(values, c.values) << c.what;
        // No case reads before a header, so that count stays 0.
        EXPECT_EQ(r.skipped, (SkippedReadings{0, c.notDecimal})) << c.what;
        // Each dump has one whole header, so the group count is 1 whatever the readings are.
        EXPECT_EQ(d.loggerGroup(), 1) << c.what;
    }
}

TEST_F(LoggerDecoderTest, FragmentBeforeTheNextGroupIsNotAReading)
{
    // The lone 02 after 02 35 is counted as not decimal, and the second group's 04 00 reads 40.0.
    const auto r = decoder.decode(concat({group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01), {0x02, 0x35, 0x02},
                                          group(0xAA, 0x21, 0x12, 0x08, 0x10, 0x00, 0x00, 0x01), {0x04, 0x00}, kEnd}));
    ASSERT_EQ(r.samples.size(), 2u);
    EXPECT_EQ(r.samples[0].group, 1);
    EXPECT_EQ(r.samples[1].group, 2);
    EXPECT_DOUBLE_EQ(r.samples[1].value, 40.0);
    EXPECT_EQ(r.skipped, (SkippedReadings{0, 1}));
}

TEST_F(LoggerDecoderTest, ReadingsBeforeAnyHeaderContinueThePreviousCursorAsGroupZero)
{
    // Leaves the cursor at 9:05:05 after one dBC reading with a 5 s interval.
    decoder.decode(concat({group(0xBB, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x05), {0x02, 0x35}, kEnd}));
    // resetGroup clears the group count but keeps the cursor, weighting and interval, so the next
    // readings continue as group 0.
    decoder.resetGroup();
    const auto r = decoder.decode(Bytes{0x03, 0x00, 0x03, 0x01, 0xDD});
    const std::vector<Sample> expected{{30.0, "08-12-2021,9:05:05", "dBC", 0, 5.0}, {30.1, "08-12-2021,9:05:10", "dBC", 0, 5.0}};
    EXPECT_EQ(r.samples, expected);
    EXPECT_EQ(decoder.loggerGroup(), 0);
}

TEST_F(LoggerDecoderTest, ReadingsWithoutAnyHeaderEverHaveNoTimeAndAreSkipped)
{
    // A marker after a 4-byte header, in a decoder that never saw a whole one.
    const auto r = decoder.decode(Bytes{0x03, 0x00, 0x21, 0x12, 0xAC, 0x02, 0x35, 0x02, 0xDD});
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.skipped, (SkippedReadings{2, 0}));  // 02 35 and the single 02
    EXPECT_EQ(r.incompleteHeaders, 1);
    EXPECT_EQ(decoder.loggerGroup(), 1);
}

TEST_F(LoggerDecoderTest, SkippedReadingsAreCountedByReason)
{
    // 02 35 before any header has no time; 0A 00 in the group is not decimal.
    const auto r = decoder.decode(
        concat({{0x02, 0x35}, group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01), {0x0A, 0x00, 0x02, 0x36}, kEnd}));
    ASSERT_EQ(r.samples.size(), 1u);
    // The skipped 0A 00 used the 9:05:00 slot, so 02 36 gets 9:05:01.
    EXPECT_EQ(r.samples[0].timeText, "08-12-2021,9:05:01");
    EXPECT_EQ(r.skipped, (SkippedReadings{1, 1}));
}

TEST(SkippedReadingsText, NamesEachReasonWithItsCount)
{
    const struct {
        SkippedReadings skipped;
        const char* text;
    } cases[] = {
        {{0, 0}, ""},
        {{1, 0}, "1 logger reading was skipped: 1 before the first group header"},
        {{0, 3}, "3 logger readings were skipped: 3 not decimal"},
        {{2, 5}, "7 logger readings were skipped: 2 before the first group header, 5 not decimal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skippedReadingsText(c.skipped), c.text);
}

TEST_F(LoggerDecoderTest, HeaderTimeIsReadThroughTheCalendar)
{
    struct Case {
        const char* what;
        const char* tz;
        Bytes header;
        const char* first;
        const char* second;
    };
    // Header fields are normalized through the calendar rather than range-checked: day 32 of
    // December is 1 January of the next year, minute 75 is 10:15, and 2:30 in the spring gap reads
    // as 3:30.
    const Case cases[] = {
        {"day 32 of December", "UTC0", group(0xAA, 0x21, 0x12, 0x32, 0x09, 0x00, 0x00, 0x01), "01-01-2022,9:00:00", "01-01-2022,9:00:01"},
        {"minute 75", "UTC0", group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x75, 0x00, 0x01), "08-12-2021,10:15:00", "08-12-2021,10:15:01"},
        {"in the daylight-saving gap", "CET-1CEST,M3.5.0,M10.5.0/3", group(0xAA, 0x21, 0x03, 0x28, 0x02, 0x30, 0x00, 0x01),
         "28-03-2021,3:30:00", "28-03-2021,3:30:01"},
    };
    for (const Case& c : cases) {
        // Sets the zone per case; SetUp returns to UTC before the next test.
        test::useTimeZone(c.tz);
        LoggerDecoder d;
        const auto r = d.decode(concat({c.header, {0x02, 0x35, 0x02, 0x36}, kEnd}));
        EXPECT_EQ(times(r.samples), (std::vector<std::string>{c.first, c.second})) << c.what;
    }
}

TEST_F(LoggerDecoderTest, MarkerWithoutAWholeHeaderCountsTheGroupAndKeepsTheCursor)
{
    // A group with no readings leaves the cursor at 9:05:00, dBA, with a 1 s interval.
    decoder.decode(concat({group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01), kEnd}));
    decoder.resetGroup();
    // 21 12 before the marker is an incomplete header: it counts a group, so the reading is group
    // 1, but the reading takes the kept cursor time and nothing from these bytes.
    const auto r = decoder.decode(Bytes{0x21, 0x12, 0xAC, 0x02, 0x35, 0xDD});
    ASSERT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(r.samples[0], (Sample{23.5, "08-12-2021,9:05:00", "dBA", 1, 1.0}));
    EXPECT_EQ(r.incompleteHeaders, 1);
}

TEST_F(LoggerDecoderTest, EmptyGroupsAndEmptyDump)
{
    // A dump of only DD, or no bytes at all, gives no samples.
    EXPECT_TRUE(decoder.decode(Bytes{0xDD}).samples.empty());
    EXPECT_TRUE(decoder.decode(Bytes{}).samples.empty());
    // A header followed at once by another opens an empty group, so the reading belongs to group 2
    // and takes its date, 9 December.
    const auto r = decoder.decode(concat({group(0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01),
                                          group(0xAA, 0x21, 0x12, 0x09, 0x09, 0x05, 0x00, 0x01), {0x02, 0x35}, kEnd}));
    ASSERT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(r.samples[0].group, 2);
    EXPECT_EQ(r.samples[0].timeText, "09-12-2021,9:05:00");
}

}  // namespace
}  // namespace slm
