#pragma once

#include <array>
#include <optional>
#include <string>

namespace slm {

// One entry of the sampling-rate choice: the monitoring window's combo text, the set-up
// dialog's text of the same rate, and the rate in seconds.
struct SamplingRate {
    const char* comboText;
    const char* setupText;
    double seconds;
};

inline constexpr std::array<SamplingRate, 10> kSamplingRates = {{
    {"0.1", "0.1", 0.1},
    {"0.2", "0.2", 0.2},
    {"0.5", "0.5", 0.5},
    {"1", "1.0", 1.0},
    {"1.5", "1.5", 1.5},
    {"2", "2.0", 2.0},
    {"2.5", "2.5", 2.5},
    {"3", "3.0", 3.0},
    {"5", "5.0", 5.0},
    {"10", "10.0", 10.0},
}};

// The rate selected when the program starts ("0.5").
inline constexpr int kDefaultRateIndex = 2;

// Period of the sampling timer: the rate in milliseconds, truncated (100 for 0.1 s).
int samplingPeriodMs(double seconds);

// Index of the entry whose rate equals the text read as a decimal number ("0.5", "1", "1.0"
// and "10" all match, whatever the process's locale); nullopt for anything else.
std::optional<int> rateIndexForText(const std::string& text);

}  // namespace slm
