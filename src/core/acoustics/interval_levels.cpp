/*
 * Groups samples into clock intervals of a given length and returns one IntervalLevel for each
 * interval that holds samples. A first pass feeds the samples straight to an IntervalBuilder,
 * which hands back a finished row whenever a sample starts a new interval. If any sample falls
 * before the open interval, that pass is abandoned and its rows are discarded. The samples are
 * then sorted by interval key and fed to a fresh builder.
 */
#include "core/acoustics/interval_levels.h"

#include "core/acoustics/interval_builder.h"
#include "core/acoustics/sample_clock.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

namespace slm {

bool isIntervalLength(long seconds)
{
    // Dividing the day evenly keeps every interval aligned to midnight: 900 s gives 96 intervals a
    // day, while 7 s fails because 86,400 % 7 = 6.
    return seconds > 0 && seconds <= kSecondsPerDay && kSecondsPerDay % seconds == 0;
}

std::vector<IntervalLevel> intervalLevels(std::span<const Sample> samples, long seconds)
{
    assert(isIntervalLength(seconds));
    std::vector<IntervalLevel> rows;
    const auto addTo = [&rows](IntervalBuilder& builder, const Sample& s) {
        if (std::optional<IntervalLevel> closed = builder.add(s))
            rows.push_back(std::move(*closed));
    };
    {
        // Samples in time order, the usual case: one pass.
        IntervalBuilder builder(seconds);
        bool ordered = true;
        for (const Sample& s : samples) {
            if (builder.isBeforeOpen(s)) {
                ordered = false;
                break;
            }
            addTo(builder, s);
        }
        if (ordered) {
            if (std::optional<IntervalLevel> last = builder.close())
                rows.push_back(std::move(*last));
            return rows;
        }
        // Rows from the abandoned pass are dropped so that the sorted pass rebuilds them all.
        rows.clear();
    }
    // Otherwise sort the samples by interval start, keeping their order within one.
    std::vector<std::pair<std::int64_t, std::size_t>> keyed;
    keyed.reserve(samples.size());
    SampleClockReader clocks;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample whose time text does not parse gets no key, so the sorted pass leaves it out.
        if (const std::optional<SampleClock>& clock = clocks.clockOf(samples[i].timeText))
            keyed.emplace_back(clock->dayKey * (kSecondsPerDay / seconds) + clock->secondOfDay / seconds, i);
    }
    // The stable sort keeps the samples of one interval in their original order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    IntervalBuilder builder(seconds);
    for (const auto& [key, index] : keyed)
        addTo(builder, samples[index]);
    if (std::optional<IntervalLevel> last = builder.close())
        rows.push_back(std::move(*last));
    return rows;
}

}  // namespace slm
