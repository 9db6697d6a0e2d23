#pragma once

#include <array>
#include <string>
#include <vector>

namespace slm {

class GraphView;
class SampleTable;

// The time reference of an empty table: its labels count from here at one second per position.
inline constexpr const char* kFallbackTimeReference = "30-6-2010,00:00:00";

// A level label: "%.2f" dB, drawn with its right end 2 pixels left of the axis and centred
// vertically on the grid line at y.
struct LevelLabel {
    int y = 0;
    std::string text;

    bool operator==(const LevelLabel&) const = default;
};

// The eleven level labels, from the bottom edge of the plot (index 0) to its top.
std::array<LevelLabel, 11> levelAxisLabels(const GraphView& view);

// A time label centred on the tick at x.
struct TimeLabel {
    int x = 0;
    std::string text;  // "hh:mm:ss" as the sample's own text has it, or "%H:%M:%S"

    bool operator==(const TimeLabel&) const = default;
};

struct TimeAxis {
    // Labels of the six ticks from the left; on a format error, those before the failing tick.
    std::vector<TimeLabel> labels;
    // A time text could not be parsed or converted ("Time Format is wrong!").
    bool formatError = false;
};

// Labels of positions that hold samples show the samples' own clock times; positions right
// of the last sample continue the spacing of the two labels before them; the first two
// positions of an empty or scrolled-past range count from sample 0's time (or
// kFallbackTimeReference) at the table's sampling rate. Times are local (system time zone).
TimeAxis timeAxisLabels(const GraphView& view, const SampleTable& table);

}  // namespace slm
