#pragma once

#include "core/panel/panel_geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace slm {

struct LiveReading;

// A digit glyph of the display: value 0..9 drawn in the kDigitWidth x kDigitHeight cell at `at`.
struct DisplayDigit {
    int value = 0;
    PanelPoint at;

    bool operator==(const DisplayDigit&) const = default;
};

// A text of the display; `at` is the top-left corner of the text's line box.
struct DisplayText {
    std::string text;
    PanelPoint at;

    bool operator==(const DisplayText&) const = default;
};

// The levels the display keeps between readings: the number shown while the meter holds its
// digits (tag A5 0B absent, A5 0C present) and the level of the bar while it holds the bar
// (A5 0B present). Both are unset until the first composition, which seeds whichever the
// reading does not set from the reading's level.
struct HeldLevels {
    std::optional<double> shownLevel;
    std::optional<double> barLevel;

    bool operator==(const HeldLevels&) const = default;
};

// Everything the meter's LCD shows for one reading, with panel coordinates.
struct MeterDisplay {
    // "%.1f" of the level the digits show.
    std::string numberText;
    // Most significant first. Only a number the field can hold is drawn: digits with one point
    // before the last, at most five characters (0.0 .. 999.9). Any other text (negative, not
    // finite, 1000.0 and above) leaves the number field blank instead of drawing outside it.
    std::vector<DisplayDigit> digits;
    // Decimal point cell (kPointWidth x kPointHeight); unset when the number field is blank.
    std::optional<PanelPoint> point;
    // The meter's time of day: the stamp without its "DD-MM-YYYY," prefix ("" before the first
    // time tag). Bold, about 24 px.
    DisplayText clock;
    // "TIME" beside the clock, about 14 px.
    DisplayText timeCaption;
    // Top-left of each kBarSegmentWidth x kBarSegmentHeight bar segment: the two base marks, then
    // the lower row and every fifth column of the upper row. Empty when the range is unknown.
    std::vector<PanelPoint> barSegments;
    // "%d" of the range's low and high ends (about 13 px); empty when the range is unknown.
    std::vector<DisplayText> barLabels;
    // Indicator texts (about 10 px), in drawing order ("HOLD" and "AUTO" share a place).
    std::vector<DisplayText> annunciators;

    bool operator==(const MeterDisplay&) const = default;
};

// Composes the display for `reading` and updates the held levels:
//   tag0B: the digits follow the level, the bar keeps barLevel;
//   else tag0C: the bar follows the level, the digits keep shownLevel;
//   else both follow the level.
// A bar level that is not finite draws an empty bar.
MeterDisplay composeMeterDisplay(const LiveReading& reading, HeldLevels& held);

}  // namespace slm
