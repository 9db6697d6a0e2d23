#pragma once

#include <optional>

namespace slm {

// The energy mean of sound levels, 10·log10((1/N)·Σ 10^(Li/10)) dB, updated in O(1) per level.
// The sum is kept relative to the highest level added so far, so any finite levels give a
// finite mean: nothing overflows for very high levels or vanishes for very low ones.
class EnergyAverage {
public:
    // level in dB. A level that is not finite makes the mean undefined until clear().
    void add(double level);
    void clear();

    long count() const { return m_count; }

    // The mean in dB; nullopt when no level was added or one was not finite.
    std::optional<double> leq() const;

private:
    long m_count = 0;
    bool m_nonFinite = false;
    double m_reference = 0.0;  // highest level so far, dB
    double m_sum = 0.0;        // Σ 10^((Li − m_reference)/10), at least 1 once a level is in
};

// 10·log10(Σ wi·10^(Li/10) / Σ wi) for weights wi > 0: the energy mean of a few levels with
// time weights (day-evening-night level). nullopt when a level is not finite.
std::optional<double> weightedEnergyMean(const double* levels, const double* weights, int n);

}  // namespace slm
