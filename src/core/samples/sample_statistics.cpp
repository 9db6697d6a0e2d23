/*
 * Computes sample statistics two ways. add folds in one sample at a time and keeps a running sum,
 * and statisticsOf replays a whole table through it. rangeStatistics scans an index range and
 * records where the extremes lie.
 */
#include "core/samples/sample_statistics.h"

#include "core/samples/sample_table.h"

#include <cassert>

namespace slm {

void SampleStatistics::reset()
{
    maxValue = 0.0;
    minValue = 150.0;
    average = 0.0;
    sum = 0.0;
    maxTime.clear();
    minTime.clear();
    startTime.clear();
    count = 0;
}

SampleStatistics::Change SampleStatistics::add(const Sample& s)
{
    Change change;
    ++count;
    if (count == 1)
        startTime = s.timeText;
    if (count == 1 || s.value > maxValue) {
        maxValue = s.value;
        maxTime = s.timeText;
        maxUnit = s.unit;
        change.maxChanged = true;
    }
    if (count == 1 || s.value < minValue) {
        minValue = s.value;
        minTime = s.timeText;
        minUnit = s.unit;
        change.minChanged = true;
    }
    sum += s.value;
    // The average is recomputed from the sum each time, so samples 60, 62 and 67 give 60, 61 and
    // then 63.
    average = sum / static_cast<double>(count);
    return change;
}

RangeStatistics rangeStatistics(const SampleTable& table, std::size_t a, std::size_t b)
{
    assert(a <= b && b < table.size());
    RangeStatistics r;
    // Seeding from sample a is harmless when the loop compares a with itself; a == b gives a count
    // of 1 with that value as both extremes.
    r.maxValue = table[a].value;
    r.minValue = table[a].value;
    r.maxIndex = a;
    r.minIndex = a;
    double sum = 0.0;
    for (std::size_t i = a; i <= b; ++i) {
        const double v = table[i].value;
        if (v > r.maxValue) {
            r.maxValue = v;
            r.maxIndex = i;
        }
        if (v < r.minValue) {
            r.minValue = v;
            r.minIndex = i;
        }
        sum += v;
    }
    r.count = static_cast<long>(b - a + 1);
    r.average = sum / static_cast<double>(r.count);
    return r;
}

SampleStatistics statisticsOf(const SampleTable& table)
{
    SampleStatistics st;
    for (const Sample& s : table)
        st.add(s);
    // add never sets sampleRate, so it comes from the first sample here; an empty table leaves it
    // at 0.
    if (!table.empty())
        st.sampleRate = table.front().sampleRate;
    return st;
}

}  // namespace slm
