#pragma once

#include "core/common/local_time.h"

#include <cstdint>
#include <optional>
#include <string>

namespace slm {

inline constexpr int kSecondsPerDay = 86400;

// Where a sample's time text lies on the local clock: its calendar day and the second of
// that day read from the clock fields (hh·3600 + mm·60 + ss). A day's clock seconds repeat
// or skip where daylight saving changes, as the time texts themselves do.
struct SampleClock {
    LocalTime time;
    std::int64_t dayKey = 0;  // grows with the calendar date (year, month, day)
    int secondOfDay = 0;      // 0 … 86,399
};

// nullopt when the text is not a valid time text (see parseTimeFields).
std::optional<SampleClock> sampleClock(const std::string& timeText);

}  // namespace slm
