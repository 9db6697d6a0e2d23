/*
 * Checks MeterModel. pressKey applies one key byte to the indicators and reports what it did. show
 * takes the measured level and returns what the display shows under hold and max/min. over and
 * under say whether the last shown level lies outside the current range. Expected states are built
 * from the power-on Indicators with one change applied.
 */
#include "sim/meter_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace slm {
namespace {

using MaxMin = MeterModel::MaxMin;

struct KeyCase {
    const char* name;
    std::vector<std::uint8_t> keys;
    MeterModel::Indicators expected;
};

// Applies change to a default Indicators, so each case states only how it differs from power-on.
MeterModel::Indicators with(void (*change)(MeterModel::Indicators&))
{
    MeterModel::Indicators s;  // power-on: FAST, A, auto range, nothing held
    change(s);
    return s;
}

class MeterKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MeterKeys, ActOnTheIndicators)
{
    MeterModel m;
    for (std::uint8_t k : GetParam().keys)
        m.pressKey(k);
    EXPECT_EQ(m.indicators(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MeterKeys,
    ::testing::Values(
        KeyCase{"Rec", {0x55}, with([](auto& s) { s.recording = true; })},
        KeyCase{"RecTwice", {0x55, 0x55}, with([](auto&) {})},
        KeyCase{"MaxMinOnce", {0x11}, with([](auto& s) { s.maxMin = MaxMin::Max; })},
        KeyCase{"MaxMinTwice", {0x11, 0x11}, with([](auto& s) { s.maxMin = MaxMin::Min; })},
        KeyCase{"MaxMinThrice", {0x11, 0x11, 0x11}, with([](auto&) {})},
        KeyCase{"FastSlow", {0x77}, with([](auto& s) { s.fast = false; })},
        KeyCase{"LevelFromAuto", {0x88}, with([](auto& s) { s.rangeCode = 1; })},
        KeyCase{"LevelFourTimes", {0x88, 0x88, 0x88, 0x88}, with([](auto&) {})},
        KeyCase{"LevelThreeTimes", {0x88, 0x88, 0x88}, with([](auto& s) { s.rangeCode = 3; })},
        KeyCase{"AC", {0x99}, with([](auto& s) { s.weightingA = false; })},
        KeyCase{"Hold", {0x33}, with([](auto& s) { s.hold = true; })},
        KeyCase{"NotKeys", {0x00, 0x5A, 0xAC, 0x34}, with([](auto&) {})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterModel, EnteringHoldAsksForTheHoldNoticeLeavingDoesNot)
{
    MeterModel m;
    // Only entering hold reports EnteredHold, the result that asks for the hold notice. Leaving
    // hold reports a plain Changed, and a byte that is not a key reports NotAKey.
    EXPECT_EQ(m.pressKey(0x33), MeterModel::KeyResult::EnteredHold);
    EXPECT_EQ(m.pressKey(0x33), MeterModel::KeyResult::Changed);
    EXPECT_EQ(m.pressKey(0x12), MeterModel::KeyResult::NotAKey);
}

TEST(MeterModel, DisplayFollowsHoldMaxAndMin)
{
    MeterModel m;
    EXPECT_DOUBLE_EQ(m.show(60.0), 60.0);
    m.pressKey(0x33);  // HOLD
    // While hold is on, the display keeps the last shown 60.0, whatever is measured.
    EXPECT_DOUBLE_EQ(m.show(70.0), 60.0);
    m.pressKey(0x33);
    EXPECT_DOUBLE_EQ(m.show(55.0), 55.0);

    m.pressKey(0x11);  // MAX: the largest since it was chosen
    // Max starts over from the first level shown after it is chosen: 50, then 65, and the later 52
    // does not lower it.
    EXPECT_DOUBLE_EQ(m.show(50.0), 50.0);
    EXPECT_DOUBLE_EQ(m.show(65.0), 65.0);
    EXPECT_DOUBLE_EQ(m.show(52.0), 65.0);

    m.pressKey(0x11);  // MIN: the smallest since it was chosen, starting afresh
    EXPECT_DOUBLE_EQ(m.show(58.0), 58.0);
    EXPECT_DOUBLE_EQ(m.show(61.0), 58.0);
    EXPECT_DOUBLE_EQ(m.show(44.0), 44.0);
}

struct RangeCase {
    int rangeCode;
    double level;
    bool over;
    bool under;
};

class MeterRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(MeterRange, OverAndUnderFollowTheRange)
{
    MeterModel::Indicators s;
    s.rangeCode = GetParam().rangeCode;
    MeterModel m(s);
    m.show(GetParam().level);
    EXPECT_EQ(m.over(), GetParam().over);
    EXPECT_EQ(m.under(), GetParam().under);
}

// Each case sits at a range limit: range 1 treats 30.0 as in range, 29.9 as under and 80.1 as
// over; range 4 accepts 75 but flags 29 as under and 131 as over.
INSTANTIATE_TEST_SUITE_P(Ranges, MeterRange,
                         ::testing::Values(RangeCase{1, 29.9, false, true}, RangeCase{1, 30.0, false, false},
                                           RangeCase{1, 80.1, true, false}, RangeCase{2, 49.0, false, true},
                                           RangeCase{2, 100.5, true, false}, RangeCase{3, 79.9, false, true},
                                           RangeCase{3, 130.0, false, false}, RangeCase{4, 131.0, true, false},
                                           RangeCase{4, 29.0, false, true}, RangeCase{4, 75.0, false, false}));

}  // namespace
}  // namespace slm
