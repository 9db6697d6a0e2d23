#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace slm {

// The wall-clock time of the sampling tick that took a real-time sample.
struct WallTime {
    std::int64_t timeMs = 0;     // milliseconds since the epoch, UTC
    std::int32_t utcOffsetS = 0;  // the local zone's offset east of UTC at that instant, seconds

    bool operator==(const WallTime&) const = default;
};

// One stored sample. Built once and never changed; a table owns its samples by value.
struct Sample {
    double value = 0.0;       // sound level, dB
    std::string timeText;     // "DD-MM-YYYY,hh:mm:ss" (logger samples: hour without leading zero)
    std::string unit;         // "dBA" or "dBC"
    int group = 0;            // logger group number; 0 for real-time samples and file samples
    double sampleRate = 0.0;  // seconds between consecutive samples of its run or group
    // The wall time of samples recorded by this program (and kept by the journal and CSV files);
    // absent for samples with whole seconds only (text file, logger download). timeText
    // is always the whole-second local time of wallTime when both are present.
    std::optional<WallTime> wallTime{};

    bool operator==(const Sample&) const = default;
};

}  // namespace slm
