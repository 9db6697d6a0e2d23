/*
 * Tests hourCode and levelToBcd from the simulator's encoding. Each hour code is decoded by a
 * local model of the receiver and must also avoid certain byte values. Levels are checked against
 * expected two-byte pairs, including rounding and out-of-range input.
 */
#include "sim/bcd.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

// The receiver reads an hour byte as low digit + 10 * (high bit 0) + 12 * (high bit 1),
// with 24 read as 12.
int readHour(std::uint8_t code)
{
    // A worked example: 0x21 has high nibble 2, which adds 12, and low digit 1, so it reads as 13.
    // In 0x31 the high nibble 3 adds 10 + 12, so it reads as 23.
    const int hi = code >> 4;
    const int h = (code & 0x0F) + ((hi & 1) ? 10 : 0) + ((hi & 2) ? 12 : 0);
    return h == 24 ? 12 : h;
}

TEST(HourCode, EveryHourReadsBackAndAvoidsMarkerBytes)
{
    for (int hour = 0; hour < 24; ++hour) {
        const std::uint8_t code = hourCode(hour);
        EXPECT_EQ(readHour(code), hour) << "hour " << hour;
        EXPECT_LE(code & 0x0F, 9) << "hour " << hour << ": low nibble must be a digit";
        EXPECT_NE(code, 0xFF);
        EXPECT_NE(code, 0xBB);
        EXPECT_NE(code, 0xDD);
    }
}

TEST(HourCode, MatchesTheMetersKnownBytes)
{
    EXPECT_EQ(hourCode(9), 0x09);
    EXPECT_EQ(hourCode(13), 0x21);
    EXPECT_EQ(hourCode(23), 0x31);
}

struct LevelCase {
    double level;
    std::uint8_t hi;
    std::uint8_t lo;
};

class LevelToBcd : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelToBcd, EncodesTenthsLast)
{
    const auto bytes = levelToBcd(GetParam().level);
    EXPECT_EQ(bytes[0], GetParam().hi);
    EXPECT_EQ(bytes[1], GetParam().lo);
}

// Digits are packed as hundreds|tens and units|tenths. 99.96 rounds up to 100.0, 63.04 rounds down
// to 63.0, 1200 saturates at 999.9, and negative input gives zero.
INSTANTIATE_TEST_SUITE_P(Levels, LevelToBcd,
                         ::testing::Values(LevelCase{123.4, 0x12, 0x34}, LevelCase{52.3, 0x05, 0x23},
                                           LevelCase{0.0, 0x00, 0x00}, LevelCase{99.96, 0x10, 0x00},
                                           LevelCase{63.04, 0x06, 0x30}, LevelCase{1200.0, 0x99, 0x99},
                                           LevelCase{-5.0, 0x00, 0x00}));

}  // namespace
}  // namespace slm
