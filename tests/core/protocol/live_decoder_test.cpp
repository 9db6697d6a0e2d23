/*
 * Checks LiveDecoder, which turns one fixed-size live frame into fields of a LiveReading that
 * persists across frames, and the BCD helpers it uses. A frame carries a two-byte BCD level, a
 * weighting byte and a run of A5 tag pairs, among them an A5 06 tag with the meter's hour, minute
 * and second; the date comes from the PC time passed to decode. Fields a frame does not mention
 * keep their earlier values, so each test seeds the reading first to show what changes and what
 * stays. A rejected level is counted by the decoder and leaves the old level, while the rest of
 * the frame still applies.
 */
#include "core/protocol/live_decoder.h"

#include "core/protocol/live_reading.h"
#include "core/protocol/meter_bcd.h"
#include "core/protocol/meter_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <span>

namespace slm {
namespace {

using test::Bytes;
using test::liveFrame;

// The PC time: only its date reaches the stamp, as 08-12-2026, while the clock part comes from the
// frame.
const LocalTime kToday{2026, 12, 8, 23, 59, 59};

// Checks the frame is exactly kFrameSize bytes and hands it to decode as a fixed-extent span, with
// kToday as the PC date.
bool decodeInto(LiveDecoder& decoder, const Bytes& frame, LiveReading& reading)
{
    EXPECT_EQ(frame.size(), LiveDecoder::kFrameSize);
    return decoder.decode(std::span<const std::uint8_t, LiveDecoder::kFrameSize>(frame.data(), LiveDecoder::kFrameSize),
                          kToday, reading);
}

struct LevelCase {
    const char* name;
    std::uint8_t high, low;
    bool accepted;
    double level;  // expected level; 77.7 is the level before the frame
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LiveLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LiveLevel, DecimalDigitsSetTheLevelOtherDigitsKeepIt)
{
    // The level is read as BCD digits with the last digit as tenths: high 0x05 and low 0x23 give
    // 0, 5, 2, 3, which is 52.3. A hex letter in either byte rejects the whole level.
    const LevelCase& c = GetParam();
    LiveDecoder decoder;
    LiveReading reading;
    reading.level = 77.7;
    reading.weightingA = false;
    // Weighting byte 0x1B sets weightingA, which starts false here, so the last check proves the
    // frame was applied.
    EXPECT_EQ(decodeInto(decoder, liveFrame(c.high, c.low, 0x1B), reading), c.accepted);
    EXPECT_DOUBLE_EQ(reading.level, c.level);
    // A new decoder per case makes the rejected count exactly 0 or 1.
    EXPECT_EQ(decoder.rejectedLevels(), c.accepted ? 0 : 1);
    EXPECT_TRUE(reading.weightingA) << "the rest of the frame applies also when the level is rejected";
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveLevel,
                         ::testing::Values(LevelCase{"LeadingZeroDropped", 0x05, 0x23, true, 52.3},
                                           LevelCase{"ThreeWholeDigits", 0x12, 0x34, true, 123.4},
                                           LevelCase{"Zero", 0x00, 0x00, true, 0.0},
                                           LevelCase{"TenthsOnly", 0x00, 0x05, true, 0.5},
                                           LevelCase{"HexLetterFirst", 0x0A, 0x23, false, 77.7},
                                           LevelCase{"HexLetterInTenths", 0x12, 0x3F, false, 77.7},
                                           LevelCase{"AllOnes", 0xFF, 0xFF, false, 77.7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LiveWeighting, OnlyTheTwoKnownBytesChangeIt)
{
    struct Case {
        std::uint8_t byte;
        bool before, after;
    };
    // 0x1B sets A weighting and 0x1C clears it; any other byte, 0x1A or 0x00 here, keeps the
    // earlier value, tried from both starting states.
    for (const Case c : {Case{0x1B, false, true}, Case{0x1C, true, false}, Case{0x1A, true, true}, Case{0x1A, false, false},
                         Case{0x00, true, true}}) {
        LiveDecoder decoder;
        LiveReading reading;
        reading.weightingA = c.before;
        decodeInto(decoder, liveFrame(0x05, 0x23, c.byte), reading);
        EXPECT_EQ(reading.weightingA, c.after) << "weighting byte " << int(c.byte) << " from " << c.before;
    }
}

TEST(LiveTime, MeterClockWithThePcsDate)
{
    struct Case {
        Bytes tail;
        const char* stamp;
    };
    // Each tail follows the level and weighting bytes. After A5 06 come the hour, minute and
    // second bytes: the hour goes through meterHour, and minute and second are written as their
    // two hex digits in lower case.
    const Case cases[] = {
        {{0xA5, 0x06, 0x32, 0x05, 0x09}, "08-12-2026,12:05:09"},                    // 2 + 10 + 12 = 24 -> 12
        {{0xA5, 0x06, 0x21, 0x30, 0x00}, "08-12-2026,13:30:00"},
        {{0xA5, 0x06, 0x09, 0x15, 0x00}, "08-12-2026,09:15:00"},
        {{0x00, 0x00, 0xA5, 0x02, 0xA5, 0x06, 0x19, 0x59, 0x58}, "08-12-2026,19:59:58"},  // after another tag
        {{0xA5, 0x06, 0x0B, 0x00, 0x00}, "08-12-2026,00:00:00"},                    // hex letter digit counts as 0
        {{0xA5, 0x06, 0x12, 0x5A, 0x07}, "08-12-2026,12:5a:07"},                    // minutes copied as sent
    };
    // A new decoder and reading per case, so no stamp carries over.
    for (const Case& c : cases) {
        LiveDecoder decoder;
        LiveReading reading;
        decodeInto(decoder, liveFrame(0x05, 0x23, 0x1B, c.tail), reading);
        EXPECT_EQ(reading.stamp, c.stamp);
    }
}

TEST(LiveTime, FrameWithoutCompleteTimeTagKeepsTheStamp)
{
    LiveDecoder decoder;
    LiveReading reading;
    reading.stamp = "01-01-2026,10:00:00";
    // This frame has no time tag, so the stamp set above survives.
    decodeInto(decoder, liveFrame(0x05, 0x23), reading);
    EXPECT_EQ(reading.stamp, "01-01-2026,10:00:00");

    // The tag starts at offset 16: its seconds byte would lie beyond the frame.
    Bytes cut = liveFrame(0x05, 0x23);
    // Offsets 16 to 19 are the last four bytes of the 20-byte frame, so a tag starting here has no
    // room for its seconds and is ignored whole.
    cut[16] = 0xA5;
    cut[17] = 0x06;
    cut[18] = 0x12;
    cut[19] = 0x30;
    decodeInto(decoder, cut, reading);
    EXPECT_EQ(reading.stamp, "01-01-2026,10:00:00");
}

struct TagCase {
    const char* name;
    Bytes tags;  // pairs A5 <code> written from offset 8
    void (*expect)(const LiveReading&);
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class LiveTags : public ::testing::TestWithParam<TagCase> {};

// Starts from a reading with every indicator set, so that both setting and clearing show.
TEST_P(LiveTags, AppliedInTableOrderLaterRowsWin)
{
    LiveDecoder decoder;
    LiveReading reading;
    reading.fast = reading.recording = reading.maxHold = reading.under = reading.over = true;
    reading.tag0B = reading.tag0C = true;
    reading.rangeCode = 2;
    // The tags follow the level and weighting bytes, and the case's expect function checks the
    // result.
    decodeInto(decoder, liveFrame(0x05, 0x23, 0x1B, GetParam().tags), reading);
    GetParam().expect(reading);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTags,
    ::testing::Values(
        TagCase{"NoTagsKeepAllButTheTwoPresenceFlags", {},
                [](const LiveReading& r) {
                    // Without tags the seeded flags and range stay, minHold stays false because
                    // nothing set it, and only tag0B and tag0C are cleared, so these two hold for
                    // one frame only.
                    EXPECT_TRUE(r.fast && r.recording && r.maxHold && r.under && r.over);
                    EXPECT_FALSE(r.minHold);
                    EXPECT_EQ(r.rangeCode, 2);
                    EXPECT_FALSE(r.tag0B);
                    EXPECT_FALSE(r.tag0C);
                }},
        TagCase{"MinAfterMax", {0xA5, 0x04, 0xA5, 0x05},
                [](const LiveReading& r) {
                    // A5 05 sets min and clears max even with A5 04 in the same frame, in either
                    // order, because tags apply in table order rather than frame order.
                    EXPECT_TRUE(r.minHold);
                    EXPECT_FALSE(r.maxHold);
                }},
        TagCase{"MinWinsWhateverItsPlaceInTheFrame", {0xA5, 0x05, 0xA5, 0x04},
                [](const LiveReading& r) {
                    EXPECT_TRUE(r.minHold);
                    EXPECT_FALSE(r.maxHold);
                }},
        TagCase{"MaxMinOffClearsBoth", {0xA5, 0x04, 0xA5, 0x05, 0xA5, 0x0E},
                [](const LiveReading& r) {
                    // A5 0E clears both holds and overrides the min and max tags that came before
                    // it.
                    EXPECT_FALSE(r.minHold);
                    EXPECT_FALSE(r.maxHold);
                }},
        TagCase{"SlowOverFast", {0xA5, 0x02, 0xA5, 0x03}, [](const LiveReading& r) { EXPECT_FALSE(r.fast); }},
        TagCase{"OverAfterClearingBoth", {0xA5, 0x07, 0xA5, 0x11},
                [](const LiveReading& r) {
                    // A5 07 clears both under and over, then A5 11 sets over.
                    EXPECT_TRUE(r.over);
                    EXPECT_FALSE(r.under);
                }},
        TagCase{"RecordOff", {0xA5, 0x0A, 0xA5, 0x1A}, [](const LiveReading& r) { EXPECT_FALSE(r.recording); }},
        TagCase{"PresenceFlags", {0xA5, 0x0B, 0xA5, 0x0C},
                [](const LiveReading& r) {
                    EXPECT_TRUE(r.tag0B);
                    EXPECT_TRUE(r.tag0C);
                }},
        TagCase{"AutoRangeOverTheOthers", {0xA5, 0x40, 0xA5, 0x30, 0xA5, 0x4C},
                [](const LiveReading& r) { EXPECT_EQ(r.rangeCode, 4); }},
        TagCase{"HighRange", {0xA5, 0x30, 0xA5, 0x4C}, [](const LiveReading& r) { EXPECT_EQ(r.rangeCode, 3); }},
        TagCase{"LowRange", {0xA5, 0x30}, [](const LiveReading& r) { EXPECT_EQ(r.rangeCode, 1); }},
        // Tags are whole bytes: 0A 50 50, 0A 50 B0 and 0A 51 A0 hold the hex texts a505, a50b
        // and a51a across byte boundaries, which are not tags.
        TagCase{"NoTagAcrossByteBoundaries", {0x0A, 0x50, 0x50, 0x0A, 0x50, 0xB0, 0x0A, 0x51, 0xA0},
                [](const LiveReading& r) {
                    // None of these runs holds a whole A5 byte, so the seeded maxHold and
                    // recording stay and nothing sets minHold or tag0B.
                    EXPECT_TRUE(r.maxHold);
                    EXPECT_FALSE(r.minHold);
                    EXPECT_FALSE(r.tag0B);
                    EXPECT_TRUE(r.recording);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterBcd, HourByteRule)
{
    struct Case {
        std::uint8_t byte;
        int hour;
    };
    // The cases fix meterHour for decimal and hex-letter high digits: 0x21 gives 13, 0x31 gives
    // 23, and 0x32 and 0x20 both give 12. Results such as 0 for 0x0F and 31 for 0xC9 show the
    // value is not range-checked.
    for (const Case c : {Case{0x09, 9}, Case{0x15, 15}, Case{0x21, 13}, Case{0x32, 12}, Case{0x31, 23}, Case{0x20, 12},
                         Case{0x0F, 0}, Case{0xA1, 11}, Case{0xB3, 15}, Case{0xC9, 31}}) {
        EXPECT_EQ(meterHour(c.byte), c.hour) << "hour byte " << int(c.byte);
    }
}

TEST(MeterBcd, PrefixValueStopsAtTheFirstHexLetter)
{
    // Digits are read from the high nibble down until the first hex letter: 0x5A gives 5, and 0xA5
    // gives 0 because its first digit is already a letter.
    EXPECT_EQ(bcdPrefixValue(0x21), 21);
    EXPECT_EQ(bcdPrefixValue(0x5A), 5);
    EXPECT_EQ(bcdPrefixValue(0xA5), 0);
    EXPECT_EQ(bcdPrefixValue(0x99), 99);
}

}  // namespace
}  // namespace slm
