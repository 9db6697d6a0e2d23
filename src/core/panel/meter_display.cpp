/*
 * Turns one LiveReading plus the held levels into the glyphs, segments and texts the LCD replica
 * draws. composeMeterDisplay first updates the held levels according to the reading's tags and
 * formats the digits' level as "%.1f". It then fills in the number, clock, bar and annunciators in
 * that order. Each helper appends to the MeterDisplay and leaves its part empty when its input
 * does not fit.
 */
#include "core/panel/meter_display.h"

#include "core/protocol/live_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace slm {

namespace {

constexpr int kDigitRow = 2 * kDigitHeight + 10;                // 116
constexpr PanelPoint kTenthsAt{5 * kDigitWidth, kDigitRow};     // (125, 116)
constexpr PanelPoint kPointAt{120, 159};
constexpr PanelPoint kClockAt{66, 90};
constexpr PanelPoint kTimeCaptionAt{122, 99};
constexpr PanelPoint kLowLabelAt{47, 61};
constexpr PanelPoint kHighLabelAt{132, 61};
constexpr int kBarLeft = 50;
constexpr int kBarUpperRow = 72;
constexpr int kBarLowerRow = 81;
constexpr std::size_t kClockPrefix = 11;  // "DD-MM-YYYY,"
constexpr std::size_t kMaxNumberLength = 5;

struct BarRange {
    int low = 0;
    int high = 0;
};

// Range codes outside 1..4 give no range, which leaves the bar and its labels empty.
std::optional<BarRange> barRangeOf(int rangeCode)
{
    switch (rangeCode) {
    case 1: return BarRange{30, 80};
    case 2: return BarRange{50, 100};
    case 3: return BarRange{80, 130};
    case 4: return BarRange{30, 130};
    default: return std::nullopt;
    }
}

std::string formatLevel(double level)
{
    // Wide enough for "%.1f" of any double, so the text is never cut short.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.1f", level);
    return buf;
}

// A number the four-digit field can show: digits, one point before the last digit, at most
// five characters.
bool isDisplayNumber(const std::string& t)
{
    // The point must be second to last. For example, "-5.0" passes this test but fails the digit
    // loop on '-', and "1234.5" is too long.
    if (t.size() < 3 || t.size() > kMaxNumberLength || t[t.size() - 2] != '.')
        return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i != t.size() - 2 && (t[i] < '0' || t[i] > '9'))
            return false;
    }
    return true;
}

void composeNumber(MeterDisplay& d)
{
    const std::string& t = d.numberText;
    if (!isDisplayNumber(t))
        return;
    const int length = static_cast<int>(t.size());
    // "65.4" (length 4, k = 1) puts its digits at x 68 and 93. "105.2" (length 5, k = 3) puts them
    // at 43, 68 and 93. "5.3" (length 3) puts its single digit at 43.
    const int k = length == 5 ? 3 : 1;
    for (int i = 0; i < length - 2; ++i)
        d.digits.push_back({t[i] - '0', {(length - k + i) * kDigitWidth - 7, kDigitRow}});
    d.digits.push_back({t.back() - '0', kTenthsAt});
    d.point = kPointAt;
}

void composeBar(MeterDisplay& d, int rangeCode, double barLevel)
{
    const auto range = barRangeOf(rangeCode);
    if (!range)
        return;
    const double low = range->low;
    // A non-finite level is pinned to the low end, which gives zero columns.
    const double level = std::isfinite(barLevel) ? std::clamp(barLevel, low, static_cast<double>(range->high)) : low;
    // The full range spends one column per 2 dB, and the others spend one per dB. For example,
    // code 4 at 75.9 gives trunc(45.9) / 2 = 22, and code 1 at 55.5 gives 25.
    const int n = rangeCode == 4 ? static_cast<int>(std::trunc(level - 30.0)) / 2 : static_cast<int>(std::trunc(level - low));

    d.barLabels.push_back({std::to_string(range->low), kLowLabelAt});
    d.barLabels.push_back({std::to_string(range->high), kHighLabelAt});
    d.barSegments.push_back({kBarLeft, kBarUpperRow});
    d.barSegments.push_back({kBarLeft, kBarLowerRow});
    // Columns sit 2 px apart, starting 2 px right of the base marks. For example, n = 10 yields
    // the 2 base marks, 10 lower segments and 2 upper ones.
    for (int i = 1; i <= n; ++i) {
        d.barSegments.push_back({kBarLeft + 2 * i, kBarLowerRow});
        if (i % 5 == 0)
            d.barSegments.push_back({kBarLeft + 2 * i, kBarUpperRow});
    }
}

void composeAnnunciators(MeterDisplay& d, const LiveReading& r)
{
    auto& a = d.annunciators;
    a.push_back(r.fast ? DisplayText{"FAST", {95, 50}} : DisplayText{"SLOW", {114, 50}});
    if (r.maxHold)
        a.push_back({"MAX", {45, 50}});
    if (r.minHold)
        a.push_back({"MIN", {70, 50}});
    a.push_back({r.weightingA ? "dBA" : "dBC", {95, 168}});
    if (r.recording)
        a.push_back({"REC", {65, 168}});
    if (r.hold)
        a.push_back({"HOLD", {120, 168}});
    if (r.over)
        a.push_back({"OVER", {120, 40}});
    // "AUTO" goes to the same place as "HOLD" and is appended after it, so it is drawn over it.
    if (r.rangeCode == 4)
        a.push_back({"AUTO", {120, 168}});
    if (r.under)
        a.push_back({"UNDER", {45, 40}});
}

}  // namespace

MeterDisplay composeMeterDisplay(const LiveReading& reading, HeldLevels& held)
{
    double shown = reading.level;
    // With tag0B the digits show the new level. barLevel is seeded only on the first reading, so
    // the bar keeps its held value.
    if (reading.tag0B) {
        held.shownLevel = reading.level;
        if (!held.barLevel)
            held.barLevel = reading.level;
    } else if (reading.tag0C) {
        held.barLevel = reading.level;
        if (!held.shownLevel)
            held.shownLevel = reading.level;
        // With tag0C the digits keep the held value, and only the bar follows the reading.
        shown = *held.shownLevel;
    } else {
        held.shownLevel = reading.level;
        held.barLevel = reading.level;
    }

    MeterDisplay d;
    d.numberText = formatLevel(shown);
    composeNumber(d);

    // A stamp no longer than the prefix leaves the clock text empty.
    if (reading.stamp.size() > kClockPrefix)
        d.clock.text = reading.stamp.substr(kClockPrefix);
    d.clock.at = kClockAt;
    d.timeCaption = {"TIME", kTimeCaptionAt};

    // Every branch above sets or seeds barLevel, so it always holds a value here.
    composeBar(d, reading.rangeCode, *held.barLevel);
    composeAnnunciators(d, reading);
    return d;
}

}  // namespace slm
