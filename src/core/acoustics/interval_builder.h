#pragma once

#include "core/acoustics/acoustic_accumulator.h"
#include "core/acoustics/interval_levels.h"
#include "core/acoustics/sample_clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace slm {

// Clock interval levels of samples that arrive one by one, one interval open at a time (a
// live run, the logger): a sample of another interval closes the open one. Memory does not
// grow with the number of samples. Samples whose time text is not a valid time belong to no
// interval. Not thread-safe.
class IntervalBuilder {
public:
    // Requires isIntervalLength(seconds).
    explicit IntervalBuilder(long seconds);

    // Adds s to its interval. When s belongs to another interval than the open one (a later
    // one, or an earlier one after the clock was set back), the open interval closes first
    // and is returned.
    std::optional<IntervalLevel> add(const Sample& s);
    // Whether s belongs to an interval before the open one.
    bool isBeforeOpen(const Sample& s);
    // Closes the open interval when the local clock time `timeText` (a sample time text)
    // lies at or past its end: the way an interval closes while no sample comes.
    std::optional<IntervalLevel> closeIfEnded(const std::string& timeText);
    // Closes the open interval, if any.
    std::optional<IntervalLevel> close();

    bool hasOpenInterval() const { return m_open; }
    long seconds() const { return m_seconds; }

private:
    struct Key {
        std::int64_t value = 0;  // orders intervals in time
        LocalTime start;
    };
    std::optional<Key> keyOf(const std::string& timeText);

    long m_seconds;
    SampleClockReader m_clocks;
    AcousticAccumulator m_accumulator;
    bool m_open = false;
    Key m_key;
};

}  // namespace slm
