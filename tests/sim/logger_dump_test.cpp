/*
 * Checks encodeLoggerAnswer, which turns logger groups into the bytes that answer a download
 * request: a marker byte, a two-byte size, then each group's header and two-byte readings, then a
 * closing marker. On failure it returns an empty result and names the bad field in the optional
 * error string. The size is the count of bytes after the three-byte header plus kLoggerSizeBias,
 * and the 16-bit size field limits how much one answer can hold.
 */
#include "sim/logger_dump.h"

#include "frame_reading.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

TEST(LoggerDump, OneGroupIsLaidOutByteForByte)
{
    const std::vector<LoggerGroup> groups = {{true, LocalTime{2021, 12, 8, 9, 5, 0}, 1, {23.5, 23.6}}};
    const auto bytes = encodeLoggerAnswer(groups);
    ASSERT_TRUE(bytes);
    // 14 bytes follow the size, so the size is 98 + 14 = 112.
    const std::vector<std::uint8_t> expected = {0xBB, 0x00, 0x70, 0xAA, 0x21, 0x12, 0x08, 0x09, 0x05,
                                                0x00, 0x01, 0xAC, 0x02, 0x35, 0x02, 0x36, 0xDD};
    EXPECT_EQ(*bytes, expected);
}

TEST(LoggerDump, CWeightingAfternoonHourAndLongInterval)
{
    const std::vector<LoggerGroup> groups = {{false, LocalTime{2030, 1, 31, 13, 59, 58}, 60, {104.2}}};
    const auto bytes = encodeLoggerAnswer(groups);
    ASSERT_TRUE(bytes);
    // Twelve bytes follow the size here, so it reads 98 + 12 = 110, which is 0x6E; the single
    // reading 104.2 takes two of them.
    const std::vector<std::uint8_t> expected = {0xBB, 0x00, 0x6E, 0xCC, 0x30, 0x01, 0x31, 0x21,
                                                0x59, 0x58, 0x60, 0xAC, 0x10, 0x42, 0xDD};
    EXPECT_EQ(*bytes, expected);
}

TEST(LoggerDump, EmptyLoggerAnswersWithSizeHundredAndNothingElse)
{
    const auto bytes = encodeLoggerAnswer({});
    ASSERT_TRUE(bytes);
    // An empty logger does not follow the count rule: the size reads 100, yet no bytes follow, not
    // even the closing marker.
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0xBB, 0x00, 0x64}));
}

TEST(LoggerDump, DemoSizeCountsExactlyWhatFollowsAndHoldsNoFalseMarkers)
{
    const auto groups = demoLoggerGroups();
    const auto bytes = encodeLoggerAnswer(groups);
    ASSERT_TRUE(bytes);
    // The size is sent high byte first.
    const int size = (*bytes)[1] << 8 | (*bytes)[2];
    EXPECT_EQ(size - kLoggerSizeBias, static_cast<int>(bytes->size()) - 3);
    EXPECT_EQ(bytes->back(), 0xDD);

    // After the header, a receiver cuts at the first "dd" and splits groups at "ac":
    // the body's hex text must hold exactly the real markers.
    const std::string hex = test::hexText(bytes->data() + 3, bytes->size() - 3);
    // The closing marker must be the first dd anywhere in the body text, which means it is the
    // last byte.
    EXPECT_EQ(hex.find("dd"), hex.size() - 2);
    EXPECT_EQ(hex.find("bb"), std::string::npos);
    std::size_t markers = 0;
    for (std::size_t p = hex.find("ac"); p != std::string::npos; p = hex.find("ac", p + 1)) {
        // An even position means ac covers one whole byte; at an odd position it would be two
        // nibbles of neighbouring bytes, which a receiver splitting hex text would still take for
        // a marker.
        EXPECT_EQ(p % 2, 0u) << "\"ac\" across a byte boundary at " << p;
        ++markers;
    }
    // Exactly one ac per group: no reading or header byte may add another.
    EXPECT_EQ(markers, groups.size());
}

struct BadGroupCase {
    const char* name;
    LoggerGroup group;
    const char* message;
};

class LoggerDumpRefuses : public ::testing::TestWithParam<BadGroupCase> {};

TEST_P(LoggerDumpRefuses, FieldsOutOfRange)
{
    std::string error;
    // Each case puts one field out of range and expects the error message to name that field.
    EXPECT_FALSE(encodeLoggerAnswer({GetParam().group}, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LoggerDumpRefuses,
    ::testing::Values(BadGroupCase{"Year", {true, {1999, 1, 1, 0, 0, 0}, 1, {}}, "year"},
                      BadGroupCase{"Month", {true, {2020, 13, 1, 0, 0, 0}, 1, {}}, "date"},
                      BadGroupCase{"Hour", {true, {2020, 1, 1, 24, 0, 0}, 1, {}}, "time"},
                      BadGroupCase{"Interval", {true, {2020, 1, 1, 0, 0, 0}, 100, {}}, "interval"},
                      BadGroupCase{"Level", {true, {2020, 1, 1, 0, 0, 0}, 1, {50.0, -0.1}}, "level"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoggerDump, RefusesContentsBeyondTheSixteenBitSize)
{
    LoggerGroup g{true, {2020, 1, 1, 0, 0, 0}, 1, {}};
    // 65535 - 98 = 65437 bytes may follow: 9 header bytes, 32713 readings, DD = 65436.
    g.levels.assign(32713, 50.0);
    EXPECT_TRUE(encodeLoggerAnswer({g}));
    // One more reading adds two bytes, making 65438, which is more than the size field can count.
    g.levels.push_back(50.0);
    std::string error;
    EXPECT_FALSE(encodeLoggerAnswer({g}, &error));
    EXPECT_NE(error.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace slm
