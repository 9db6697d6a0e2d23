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

// sampleClock() over a sequence of samples, parsing a time text only when it differs from the
// one before (samples taken faster than once a second share their text).
class SampleClockReader {
public:
    const std::optional<SampleClock>& clockOf(const std::string& timeText)
    {
        if (!m_read || timeText != m_text) {
            m_text = timeText;
            m_clock = sampleClock(timeText);
            m_read = true;
        }
        return m_clock;
    }

private:
    bool m_read = false;
    std::string m_text;
    std::optional<SampleClock> m_clock;
};

}  // namespace slm
