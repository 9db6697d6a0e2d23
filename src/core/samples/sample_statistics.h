#pragma once

#include "core/samples/sample.h"

#include <cstddef>
#include <string>

namespace slm {

class SampleTable;

// Running statistics of one run of samples (the real-time run, or the shown logger group).
// Copyable as a whole: printing and the export receive a copy.
struct SampleStatistics {
    double maxValue = 0.0;
    double minValue = 150.0;
    double average = 0.0;
    std::string maxTime;
    std::string maxUnit;
    std::string minUnit;
    std::string minTime;
    std::string startTime;
    double sum = 0.0;
    double sampleRate = 0.0;
    // Samples added since the last reset. The first one seeds both the maximum and the
    // minimum, so the statistics always report the true extremes of the run.
    long count = 0;

    // Back to the reset values; maxUnit, minUnit and sampleRate are left as they are.
    void reset();

    // Which read-outs an added sample changed.
    struct Change {
        bool maxChanged = false;
        bool minChanged = false;
    };

    // Adds one sample; its timeText becomes the time of a new extreme.
    // Ties never move an extreme: the earliest time of an equal extreme stays.
    Change add(const Sample& s);

    bool operator==(const SampleStatistics&) const = default;
};

// Statistics of the samples a..b inclusive of a table (cursor read-outs).
struct RangeStatistics {
    double maxValue = 0.0;
    double minValue = 0.0;
    double average = 0.0;
    std::size_t maxIndex = 0;  // sample holding the maximum (the earliest when equal)
    std::size_t minIndex = 0;  // sample holding the minimum (the earliest when equal)
    long count = 0;            // b - a + 1
};

// Requires a <= b < table.size().
RangeStatistics rangeStatistics(const SampleTable& table, std::size_t a, std::size_t b);

// Statistics over a whole table, as if every sample had been added in order.
SampleStatistics statisticsOf(const SampleTable& table);

}  // namespace slm
