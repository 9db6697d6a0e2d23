#pragma once

#include <string>

namespace slm {

// One stored sample. Built once and never changed; a table owns its samples by value.
struct Sample {
    double value = 0.0;       // sound level, dB
    std::string timeText;     // "DD-MM-YYYY,hh:mm:ss" (logger samples: hour without leading zero)
    std::string unit;         // "dBA" or "dBC"
    int group = 0;            // logger group number; 0 for real-time samples and file samples
    double sampleRate = 0.0;  // seconds between consecutive samples of its run or group

    bool operator==(const Sample&) const = default;
};

}  // namespace slm
