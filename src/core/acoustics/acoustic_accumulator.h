#pragma once

#include "core/acoustics/acoustic_figures.h"
#include "core/acoustics/energy_average.h"
#include "core/acoustics/level_distribution.h"
#include "core/acoustics/weighting_tracker.h"

#include <cstddef>
#include <optional>

namespace slm {

struct Sample;

// The acoustic figures of a growing set of samples (a live run): add() is O(1) and does not
// allocate while the levels lie on the meter's 0.1 dB grid; figures() walks the occupied
// levels (see LevelDistribution). Not thread-safe.
class AcousticAccumulator {
public:
    void add(const Sample& s);
    void clear();
    // Room for n samples should their levels need a list (see LevelDistribution).
    void reserve(std::size_t n) { m_levels.reserve(n); }

    long count() const { return m_count; }

    // threshold in dB; without one, the threshold figures are nullopt.
    AcousticFigures figures(std::optional<double> threshold = std::nullopt) const;

private:
    long m_count = 0;
    bool m_nonFinite = false;
    double m_rate = 0.0;
    double m_max = 0.0;
    double m_min = 0.0;
    WeightingTracker m_weighting;
    EnergyAverage m_energy;
    LevelDistribution m_levels;
};

}  // namespace slm
