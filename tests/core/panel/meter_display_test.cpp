/*
 * Checks composeMeterDisplay, which turns one LiveReading, plus the HeldLevels carried between
 * calls, into texts and positions on the panel. These cover the number, the decimal point, the
 * clock, the bar with its labels, and the annunciators. Helpers build a reading from a level and a
 * range code and collect the bar columns of one row, so the lower row 81 and the upper row 72 can
 * be compared separately. Parameterized suites walk through number formats and bar lengths per
 * range. The last tests pass a run of readings through one HeldLevels to check which part freezes
 * under each tag.
 */
#include "core/panel/meter_display.h"

#include "core/protocol/live_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace slm {
namespace {

LiveReading readingOf(double level, int rangeCode)
{
    LiveReading r;
    r.level = level;
    r.rangeCode = rangeCode;
    return r;
}

MeterDisplay compose(const LiveReading& r)
{
    // A fresh HeldLevels on each call, so no held level carries over between readings composed
    // through this helper.
    HeldLevels held;
    return composeMeterDisplay(r, held);
}

std::vector<int> columnsInRow(const MeterDisplay& d, int row)
{
    std::vector<int> xs;
    for (const PanelPoint& p : d.barSegments) {
        if (p.y == row)
            xs.push_back(p.x);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST(MeterDisplayTest, TypicalReadingPlacesEveryElement)
{
    LiveReading r = readingOf(45.3, 1);
    r.weightingA = true;
    r.fast = true;
    r.stamp = "08-12-2026,14:05:09";

    const MeterDisplay d = compose(r);

    EXPECT_EQ(d.numberText, "45.3");
    // The four characters of 45.3 fill the cells at x 68, 93 and 125 and leave the cell at 43
    // empty; the point has its own fixed place.
    const std::vector<DisplayDigit> digits{{4, {68, 116}}, {5, {93, 116}}, {3, {125, 116}}};
    EXPECT_EQ(d.digits, digits);
    EXPECT_EQ(d.point, (PanelPoint{120, 159}));

    EXPECT_EQ(d.clock, (DisplayText{"14:05:09", {66, 90}}));
    EXPECT_EQ(d.timeCaption, (DisplayText{"TIME", {122, 99}}));

    const std::vector<DisplayText> labels{{"30", {47, 61}}, {"80", {132, 61}}};
    EXPECT_EQ(d.barLabels, labels);
    // Range 1 spans 30 to 80 dB in 50 steps, two columns apart from x 50. Level 45.3 is 15 whole
    // dB above 30, so row 81 holds the base mark at 50 plus 52 to 80. Row 72 marks only every
    // fifth step: 50, 60, 70, 80. That gives 16 + 4 = 20 segments.
    std::vector<int> lower{50};
    for (int i = 1; i <= 15; ++i)
        lower.push_back(50 + 2 * i);
    EXPECT_EQ(columnsInRow(d, 81), lower);
    EXPECT_EQ(columnsInRow(d, 72), (std::vector<int>{50, 60, 70, 80}));
    EXPECT_EQ(d.barSegments.size(), 2u + 15u + 3u);

    // FAST takes the place of SLOW, and dBA that of dBC; the full-indicator test below shows the
    // fixed order of all texts.
    const std::vector<DisplayText> annunciators{{"FAST", {95, 50}}, {"dBA", {95, 168}}};
    EXPECT_EQ(d.annunciators, annunciators);
}

// One level, the text formatted for it, and the digit cells expected; the point is checked only
// when digits are shown.
struct NumberCase {
    const char* name;
    double level;
    std::string text;
    std::vector<DisplayDigit> digits;  // empty: blank number field, no point
};

class MeterNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(MeterNumberTest, DigitsSitAtTheirCells)
{
    const NumberCase& c = GetParam();
    const MeterDisplay d = compose(readingOf(c.level, 1));
    EXPECT_EQ(d.numberText, c.text);
    EXPECT_EQ(d.digits, c.digits);
    // A blank number field has no point; otherwise the point stays at the same spot for any text
    // length in these cases.
    if (c.digits.empty())
        EXPECT_FALSE(d.point.has_value());
    else
        EXPECT_EQ(d.point, (PanelPoint{120, 159}));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only texts of three to five characters without a sign are drawn. Longer, negative (even -0.0),
// infinite or NaN values keep their text but blank the field. Rounding comes before the length
// check, so 99.96 shows as 100.0 and 999.96 blanks as 1000.0.
INSTANTIATE_TEST_SUITE_P(Levels, MeterNumberTest, ::testing::Values(
    NumberCase{"FiveCharacters", 105.3, "105.3", {{1, {43, 116}}, {0, {68, 116}}, {5, {93, 116}}, {3, {125, 116}}}},
    NumberCase{"LargestShown", 999.9, "999.9", {{9, {43, 116}}, {9, {68, 116}}, {9, {93, 116}}, {9, {125, 116}}}},
    NumberCase{"FourCharacters", 52.3, "52.3", {{5, {68, 116}}, {2, {93, 116}}, {3, {125, 116}}}},
    NumberCase{"ThreeCharacters", 7.5, "7.5", {{7, {43, 116}}, {5, {125, 116}}}},
    NumberCase{"Zero", 0.0, "0.0", {{0, {43, 116}}, {0, {125, 116}}}},
    NumberCase{"RoundsUpToFiveCharacters", 99.96, "100.0", {{1, {43, 116}}, {0, {68, 116}}, {0, {93, 116}}, {0, {125, 116}}}},
    NumberCase{"SixCharactersBlank", 1000.0, "1000.0", {}},
    NumberCase{"RoundsUpToSixCharactersBlank", 999.96, "1000.0", {}},
    NumberCase{"NegativeBlank", -5.5, "-5.5", {}},
    NumberCase{"NegativeZeroBlank", -0.01, "-0.0", {}},
    NumberCase{"HugeBlank", 1e12, "1000000000000.0", {}},
    NumberCase{"InfinityBlank", kInf, "inf", {}},
    NumberCase{"NaNBlank", kNaN, "nan", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BarCase {
    const char* name;
    int rangeCode;
    double level;
    int n;  // lower segments besides the base mark
    std::string low;
    std::string high;
};

class MeterBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(MeterBarTest, BarLengthFollowsRange)
{
    const BarCase& c = GetParam();
    const MeterDisplay d = compose(readingOf(c.level, c.rangeCode));

    const std::vector<DisplayText> labels{{c.low, {47, 61}}, {c.high, {132, 61}}};
    EXPECT_EQ(d.barLabels, labels);

    // Row 81 gets the base mark plus one segment per step; row 72 gets the base mark plus every
    // fifth step. A full bar of 50 steps ends at x 150 on both rows.
    std::vector<int> lower{50};
    std::vector<int> upper{50};
    for (int i = 1; i <= c.n; ++i) {
        lower.push_back(50 + 2 * i);
        if (i % 5 == 0)
            upper.push_back(50 + 2 * i);
    }
    EXPECT_EQ(columnsInRow(d, 81), lower);
    EXPECT_EQ(columnsInRow(d, 72), upper);
    EXPECT_EQ(d.barSegments.size(), lower.size() + upper.size());
}

INSTANTIATE_TEST_SUITE_P(Ranges, MeterBarTest, ::testing::Values(
    BarCase{"BelowRangeIsEmpty", 1, 29.0, 0, "30", "80"},
    BarCase{"AtLowEnd", 1, 30.0, 0, "30", "80"},
    BarCase{"FractionTruncated", 1, 30.99, 0, "30", "80"},
    BarCase{"AtHighEnd", 1, 80.0, 50, "30", "80"},
    BarCase{"AboveRangeIsFull", 1, 95.0, 50, "30", "80"},
    BarCase{"Range2", 2, 75.9, 25, "50", "100"},
    BarCase{"Range3Full", 3, 130.0, 50, "80", "130"},
    BarCase{"Range3Low", 3, 80.9, 0, "80", "130"},
    BarCase{"AutoFull", 4, 130.0, 50, "30", "130"},
    BarCase{"AutoHalvesOddSteps", 4, 31.9, 0, "30", "130"},
    BarCase{"AutoHalvesEvenSteps", 4, 33.0, 1, "30", "130"},
    BarCase{"AutoJustBelowFull", 4, 129.9, 49, "30", "130"},
    BarCase{"AutoBelowRange", 4, 12.0, 0, "30", "130"},
    BarCase{"NaNIsEmpty", 2, kNaN, 0, "50", "100"},
    BarCase{"InfinityIsEmpty", 2, kInf, 0, "50", "100"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterDisplayTest, FullBarEndsAtColumn150)
{
    const MeterDisplay d = compose(readingOf(95.0, 1));
    EXPECT_EQ(columnsInRow(d, 81).back(), 150);
    EXPECT_EQ(columnsInRow(d, 72).back(), 150);
}

TEST(MeterDisplayTest, UnknownRangeDrawsNoBarAndNoLabels)
{
    // Range codes outside 1 to 4 leave out the bar and its labels but still draw the number: 60.0
    // gives three digits.
    for (int code : {0, 5, -1, 40}) {
        const MeterDisplay d = compose(readingOf(60.0, code));
        EXPECT_TRUE(d.barSegments.empty()) << code;
        EXPECT_TRUE(d.barLabels.empty()) << code;
        EXPECT_EQ(d.digits.size(), 3u) << code;
    }
}

TEST(MeterDisplayTest, ClockIsTheStampWithoutItsDate)
{
    const struct {
        std::string stamp;
        std::string clock;
    } cases[] = {
        {"08-12-2026,14:05:09", "14:05:09"},
        {"", ""},
        {"08-12-2026", ""},
        {"08-12-2026,", ""},
        {"08-12-2026,1", "1"},
    };
    for (const auto& c : cases) {
        LiveReading r = readingOf(50.0, 1);
        r.stamp = c.stamp;
        const MeterDisplay d = compose(r);
        EXPECT_EQ(d.clock, (DisplayText{c.clock, {66, 90}})) << c.stamp;
        EXPECT_EQ(d.timeCaption.text, "TIME");
    }
}

TEST(MeterDisplayTest, AnnunciatorsFollowTheIndicators)
{
    LiveReading r = readingOf(50.0, 0);
    // With every flag off and range code 0, only SLOW and dBC appear.
    EXPECT_EQ(compose(r).annunciators, (std::vector<DisplayText>{{"SLOW", {114, 50}}, {"dBC", {95, 168}}}));

    r.fast = true;
    r.maxHold = true;
    r.minHold = true;
    r.weightingA = true;
    r.recording = true;
    r.hold = true;
    r.over = true;
    r.under = true;
    r.rangeCode = 4;
    // All flags on with range code 4 give this order; AUTO sits at the same spot as HOLD.
    const std::vector<DisplayText> all{
        {"FAST", {95, 50}}, {"MAX", {45, 50}},    {"MIN", {70, 50}},   {"dBA", {95, 168}}, {"REC", {65, 168}},
        {"HOLD", {120, 168}}, {"OVER", {120, 40}}, {"AUTO", {120, 168}}, {"UNDER", {45, 40}},
    };
    EXPECT_EQ(compose(r).annunciators, all);

    // Range code 3 is not auto, so AUTO goes; with hold off, HOLD goes as well.
    r.rangeCode = 3;
    r.hold = false;
    for (const DisplayText& t : compose(r).annunciators) {
        EXPECT_NE(t.text, "AUTO");
        EXPECT_NE(t.text, "HOLD");
    }
}

// The meter freezes its digits (A5 0C) or its bar (A5 0B) while the other keeps moving.
TEST(MeterDisplayTest, HeldLevelsFollowTheTags)
{
    struct Step {
        double level;
        bool tag0B;
        bool tag0C;
        std::string number;
        int n;  // range 1 bar length
    };
    // HeldLevels keeps a digit level and a bar level. Tag 0C freezes the digits at the last free
    // level while the bar follows, and 0B freezes the bar while the digits follow. Example: at
    // 50.0 with 0B the bar stays at 72.5, which is 42 whole dB above 30, so 42 steps.
    const Step steps[] = {
        {60.0, false, false, "60.0", 30},
        {70.0, false, true, "60.0", 40},   // digits held, bar moves
        {72.5, false, true, "60.0", 42},
        {50.0, true, false, "50.0", 42},   // bar held at 72.5, digits move
        {45.0, true, true, "45.0", 42},    // A5 0B wins when both are present
        {40.0, false, false, "40.0", 10},  // both follow again
    };
    HeldLevels held;
    for (const Step& s : steps) {
        LiveReading r = readingOf(s.level, 1);
        r.tag0B = s.tag0B;
        r.tag0C = s.tag0C;
        const MeterDisplay d = composeMeterDisplay(r, held);
        EXPECT_EQ(d.numberText, s.number) << s.level;
        EXPECT_EQ(columnsInRow(d, 81).back(), 50 + 2 * s.n) << s.level;
    }
    // After an untagged reading, both held levels equal that reading.
    EXPECT_EQ(held, (HeldLevels{40.0, 40.0}));
}

TEST(MeterDisplayTest, FirstHeldReadingSeedsTheOtherLevel)
{
    LiveReading r = readingOf(55.0, 1);
    r.tag0C = true;
    // A fresh HeldLevels has nothing to hold yet, so the first tagged reading shows its own level
    // and seeds both sides. With 0B, 65.0 is 35 dB above 30, so 35 steps.
    HeldLevels held;
    EXPECT_EQ(composeMeterDisplay(r, held).numberText, "55.0");
    EXPECT_EQ(held, (HeldLevels{55.0, 55.0}));

    r.tag0C = false;
    r.tag0B = true;
    r.level = 65.0;
    HeldLevels fresh;
    EXPECT_EQ(columnsInRow(composeMeterDisplay(r, fresh), 81).back(), 50 + 2 * 35);
    EXPECT_EQ(fresh, (HeldLevels{65.0, 65.0}));
}

}  // namespace
}  // namespace slm
