/*
 * Parses a time text and derives a sortable day key and the second of the day from its fields.
 */
#include "core/acoustics/sample_clock.h"

namespace slm {

std::optional<SampleClock> sampleClock(const std::string& timeText)
{
    const std::optional<LocalTime> t = parseTimeFields(timeText);
    if (!t)
        return std::nullopt;
    SampleClock c;
    c.time = *t;
    // Counting 31 days per month leaves gaps, but the keys still ascend with the date.
    c.dayKey = (static_cast<std::int64_t>(t->year) * 12 + (t->month - 1)) * 31 + (t->day - 1);
    c.secondOfDay = t->hour * 3600 + t->minute * 60 + t->second;
    return c;
}

}  // namespace slm
