#include "core/acoustics/interval_levels.h"

#include "core/acoustics/acoustic_accumulator.h"
#include "core/acoustics/sample_clock.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

namespace slm {

namespace {

struct IntervalKey {
    std::int64_t value = 0;  // orders intervals in time
    LocalTime start;
};

std::optional<IntervalKey> intervalOf(SampleClockReader& clocks, const Sample& s, long seconds)
{
    const std::optional<SampleClock>& clock = clocks.clockOf(s.timeText);
    if (!clock)
        return std::nullopt;
    const int index = clock->secondOfDay / static_cast<int>(seconds);
    const int startSecond = index * static_cast<int>(seconds);
    IntervalKey key;
    key.value = clock->dayKey * (kSecondsPerDay / seconds) + index;
    key.start = clock->time;
    key.start.hour = startSecond / 3600;
    key.start.minute = startSecond / 60 % 60;
    key.start.second = startSecond % 60;
    return key;
}

// Collects the rows; samples must arrive grouped by interval, intervals in time order.
class RowBuilder {
public:
    // False when key comes before the current interval (the samples are out of order).
    bool add(const IntervalKey& key, const Sample& s)
    {
        if (m_open && key.value < m_key.value)
            return false;
        if (!m_open || key.value != m_key.value) {
            finish();
            m_open = true;
            m_key = key;
        }
        m_accumulator.add(s);
        return true;
    }

    std::vector<IntervalLevel> take()
    {
        finish();
        return std::move(m_rows);
    }

private:
    void finish()
    {
        if (!m_open)
            return;
        const AcousticFigures f = m_accumulator.figures();
        m_rows.push_back(IntervalLevel{formatSampleTime(m_key.start), f.count, f.leq, f.max, f.min,
                                       f.percentiles.l10, f.percentiles.l90});
        m_accumulator.clear();
        m_open = false;
    }

    AcousticAccumulator m_accumulator;
    std::vector<IntervalLevel> m_rows;
    bool m_open = false;
    IntervalKey m_key;
};

}  // namespace

bool isIntervalLength(long seconds)
{
    return seconds > 0 && seconds <= kSecondsPerDay && kSecondsPerDay % seconds == 0;
}

std::vector<IntervalLevel> intervalLevels(std::span<const Sample> samples, long seconds)
{
    assert(isIntervalLength(seconds));
    {
        // Samples in time order, the usual case: one pass.
        RowBuilder rows;
        SampleClockReader clocks;
        bool ordered = true;
        for (const Sample& s : samples) {
            const std::optional<IntervalKey> key = intervalOf(clocks, s, seconds);
            if (key && !rows.add(*key, s)) {
                ordered = false;
                break;
            }
        }
        if (ordered)
            return rows.take();
    }
    // Otherwise sort the samples by interval, keeping their order within one.
    std::vector<std::pair<IntervalKey, std::size_t>> keyed;
    keyed.reserve(samples.size());
    SampleClockReader clocks;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (const std::optional<IntervalKey> key = intervalOf(clocks, samples[i], seconds))
            keyed.emplace_back(*key, i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.value < b.first.value; });
    RowBuilder rows;
    for (const auto& [key, index] : keyed)
        rows.add(key, samples[index]);
    return rows.take();
}

}  // namespace slm
