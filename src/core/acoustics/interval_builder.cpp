/*
 * Groups samples into clock-aligned intervals keyed by day and interval index. It keeps one
 * accumulator for the open interval and returns that interval's IntervalLevel when a sample of
 * another interval, a later clock time or close() ends it.
 */
#include "core/acoustics/interval_builder.h"

#include <cassert>

namespace slm {

IntervalBuilder::IntervalBuilder(long seconds) : m_seconds(seconds)
{
    assert(isIntervalLength(seconds));
}

std::optional<IntervalBuilder::Key> IntervalBuilder::keyOf(const std::string& timeText)
{
    const std::optional<SampleClock>& clock = m_clocks.clockOf(timeText);
    if (!clock)
        return std::nullopt;
    // For example, with 900 s, 10:17:30 (37050 s) gives index 41, which starts at 36900 s, or
    // 10:15:00.
    const int index = clock->secondOfDay / static_cast<int>(m_seconds);
    const int startSecond = index * static_cast<int>(m_seconds);
    Key key;
    // Intervals per day times dayKey plus index orders keys across days; 900 s gives 96 per day.
    // This relies on the length dividing a day.
    key.value = clock->dayKey * (kSecondsPerDay / m_seconds) + index;
    key.start = clock->time;
    key.start.hour = startSecond / 3600;
    key.start.minute = startSecond / 60 % 60;
    key.start.second = startSecond % 60;
    return key;
}

std::optional<IntervalLevel> IntervalBuilder::add(const Sample& s)
{
    const std::optional<Key> key = keyOf(s.timeText);
    if (!key)
        return std::nullopt;
    std::optional<IntervalLevel> closed;
    // Any other key, earlier or later, closes the open interval before s starts a new one.
    if (m_open && key->value != m_key.value)
        closed = close();
    if (!m_open) {
        m_open = true;
        m_key = *key;
    }
    m_accumulator.add(s);
    return closed;
}

bool IntervalBuilder::isBeforeOpen(const Sample& s)
{
    const std::optional<Key> key = keyOf(s.timeText);
    return m_open && key && key->value < m_key.value;
}

std::optional<IntervalLevel> IntervalBuilder::closeIfEnded(const std::string& timeText)
{
    const std::optional<Key> key = keyOf(timeText);
    // Only a later interval closes it; the same or an earlier clock time leaves it open.
    if (!m_open || !key || key->value <= m_key.value)
        return std::nullopt;
    return close();
}

std::optional<IntervalLevel> IntervalBuilder::close()
{
    if (!m_open)
        return std::nullopt;
    const AcousticFigures f = m_accumulator.figures();
    // Cleared after reading, so the next interval starts empty.
    m_accumulator.clear();
    m_open = false;
    return IntervalLevel{formatSampleTime(m_key.start), f.count, f.leq, f.max, f.min, f.percentiles.l10, f.percentiles.l90,
                         f.unit};
}

}  // namespace slm
