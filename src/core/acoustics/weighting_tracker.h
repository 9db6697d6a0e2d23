#pragma once

#include <string>
#include <string_view>

namespace slm {

// The unit that reads for a set of samples whose frequency weightings differ (a run in which
// the weighting key was pressed). Such a set has no meaningful energy mean.
inline constexpr std::string_view kMixedUnit = "mixed";

// The frequency weighting shared by a set of samples, taken from their units ("dBA", "dBC").
class WeightingTracker {
public:
    void add(std::string_view sampleUnit)
    {
        if (m_count++ == 0)
            m_unit = sampleUnit;
        else if (!m_mixed && sampleUnit != m_unit)
            m_mixed = true;
    }
    void clear() { *this = WeightingTracker{}; }

    bool mixed() const { return m_mixed; }
    // The samples' common unit, kMixedUnit when they differ, empty without samples.
    std::string unit() const { return m_mixed ? std::string(kMixedUnit) : m_unit; }

private:
    long m_count = 0;
    bool m_mixed = false;
    std::string m_unit;
};

}  // namespace slm
