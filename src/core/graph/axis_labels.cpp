/*
 * Computes the texts and positions of the graph's axis labels. Level labels are eleven evenly
 * spaced dB values upward from the view's level offset. Each time label shows the time text of the
 * sample under its tick, or a time extrapolated when no sample lies there.
 */
#include "core/graph/axis_labels.h"

#include "core/common/local_time.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace slm {

namespace {

constexpr double kSecondsLimit = 1e15;  // far beyond any calendar the system converts

std::string clockText(WallSeconds t)
{
    const LocalTime lt = toLocalTime(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", lt.hour, lt.minute, lt.second);
    return buf;
}

}  // namespace

std::array<LevelLabel, 11> levelAxisLabels(const GraphView& view)
{
    std::array<LevelLabel, 11> labels;
    for (int j = 0; j <= 10; ++j) {
        // The level at grid line j is j tenths of the plot height in pixels times dB per pixel,
        // above the offset. For example, height 200, 0.65 dB per pixel and offset 0 give 130.00 at
        // j = 10.
        const double level = j * view.plotHeight() / 10.0 * view.dbPerPixel() + view.yOffset();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", level);
        labels[j] = LevelLabel{view.gridLineY(j), buf};
    }
    return labels;
}

TimeAxis timeAxisLabels(const GraphView& view, const SampleTable& table)
{
    std::string refText = kFallbackTimeReference;
    double rate = 1.0;
    if (!table.empty()) {
        refText = table[0].timeText;
        rate = table[0].sampleRate;
    }

    TimeAxis axis;
    std::array<std::string, 6> timeSlots;
    const auto size = static_cast<std::int64_t>(table.size());
    for (int k = 0; k <= 5; ++k) {
        TimeLabel label;
        label.x = view.timeTickX(k);
        const std::int64_t index = view.sampleIndexAtPlotOffset(std::trunc(k * view.plotWidth() / 5.0));
        if (index >= 0 && index < size) {
            timeSlots[k] = table[static_cast<std::size_t>(index)].timeText;
            const auto comma = timeSlots[k].find(',');
            // Sample time texts hold a date and a time split by a comma, and only the part after
            // the comma is shown. A text with no comma is shown whole.
            label.text = comma == std::string::npos ? timeSlots[k] : timeSlots[k].substr(comma + 1);
        } else {
            std::optional<WallSeconds> t;
            // From tick 2 on, a tick with no sample continues the spacing of the two slots before
            // it: 10:00:00 and 10:00:05 give 10:00:10. Ticks 0 and 1 count instead from the
            // reference time.
            if (k >= 2) {
                const auto t1 = parseTimeText(timeSlots[k - 1]);
                const auto t2 = parseTimeText(timeSlots[k - 2]);
                if (t1 && t2)
                    t = *t1 + (*t1 - *t2);
            } else if (const auto ref = parseTimeText(refText)) {
                const double seconds = k * view.plotWidth() * view.samplesPerPixel() / 5 * rate;
                const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(std::trunc(seconds), -kSecondsLimit, kSecondsLimit);
                t = *ref + static_cast<WallSeconds>(clamped);
            }
            if (!t) {
                axis.formatError = true;
                break;
            }
            // The computed time is stored in slot form so that the next tick can extrapolate from
            // it.
            timeSlots[k] = formatSampleTime(toLocalTime(*t));
            label.text = clockText(*t);
        }
        axis.labels.push_back(std::move(label));
    }
    return axis;
}

}  // namespace slm
