#pragma once

// Independent reference computations for the acoustics tests: straight from the definitions,
// in long double, with a full sort. They share no code with core/acoustics.

#include "core/samples/sample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace slm::test {

inline double referenceLeq(const std::vector<double>& levels)
{
    long double sum = 0;
    for (double l : levels)
        sum += std::pow(10.0L, static_cast<long double>(l) / 10.0L);
    return static_cast<double>(10.0L * std::log10(sum / static_cast<long double>(levels.size())));
}

// Ln: sort ascending, h = (N − 1)·(100 − n)/100, k = ⌊h⌋, xk + (h − k)·(x(k+1) − xk).
inline double referencePercentile(std::vector<double> levels, int n)
{
    std::sort(levels.begin(), levels.end());
    const double h = static_cast<double>(levels.size() - 1) * (100 - n) / 100.0;
    const auto k = static_cast<std::size_t>(std::floor(h));
    const double next = k + 1 < levels.size() ? levels[k + 1] : levels[k];
    return levels[k] + (h - static_cast<double>(k)) * (next - levels[k]);
}

// "DD-MM-YYYY,hh:mm:ss" of a day of December 2026 and a second of that day.
inline std::string timeText(int day, int secondOfDay)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-12-2026,%02d:%02d:%02d", day, secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return buf;
}

inline Sample sampleAt(double level, const std::string& time = "08-12-2026,10:00:00", const std::string& unit = "dBA",
                       double rate = 1.0)
{
    return Sample{level, time, unit, 0, rate};
}

// Samples of the given levels, one a second from 10:00:00.
inline std::vector<Sample> samplesOf(const std::vector<double>& levels, double rate = 1.0, const std::string& unit = "dBA")
{
    std::vector<Sample> out;
    for (std::size_t i = 0; i < levels.size(); ++i)
        out.push_back(sampleAt(levels[i], timeText(8, 36000 + static_cast<int>(i)), unit, rate));
    return out;
}

}  // namespace slm::test
