#pragma once

#include <cstddef>
#include <vector>

namespace slm {

// Minimum and maximum over index ranges of an append-only series of numbers. Appending costs
// O(log n); a range query O(kFanOut x log n), whatever the length of the range.
// Values must not be NaN (callers map NaN to a number first).
class MinMaxPyramid {
public:
    static constexpr std::size_t kFanOut = 16;

    struct MinMax {
        double min = 0.0;
        double max = 0.0;
    };

    void clear();
    void append(double value);
    std::size_t size() const { return m_values.size(); }
    double value(std::size_t i) const { return m_values[i]; }

    // Over values [first, last); requires first < last <= size().
    MinMax range(std::size_t first, std::size_t last) const;

private:
    // m_levels[k] holds one summary per block of kFanOut entries of the level below it
    // (the values for k = 0); its last block may be incomplete.
    std::vector<double> m_values;
    std::vector<std::vector<MinMax>> m_levels;
};

}  // namespace slm
