/*
 * Computes energy means of dB levels without forming 10^(L/10) directly: each sum is scaled to the
 * highest level, so power() only ever sees zero or negative exponents.
 */
#include "core/acoustics/energy_average.h"

#include <cmath>
#include <numbers>

namespace slm {

namespace {

// 10^(dB/10) = e^(dB·ln10/10)
constexpr double kNepersPerDecibel = std::numbers::ln10 / 10.0;

double power(double decibels)
{
    return std::exp(kNepersPerDecibel * decibels);
}

}  // namespace

void EnergyAverage::add(double level)
{
    ++m_count;
    if (!std::isfinite(level)) {
        m_nonFinite = true;
        return;
    }
    // m_sum is 0 only before the first finite level.
    if (m_sum == 0.0) {
        m_reference = level;
        m_sum = 1.0;
    } else if (level > m_reference) {
        // Rescales the old sum to the new, higher reference. For example, reference 60 with sum 1,
        // then adding 70, gives 1·10^(−1) + 1 = 1.1 with reference 70.
        m_sum = m_sum * power(m_reference - level) + 1.0;
        m_reference = level;
    } else {
        // A level at or below the reference adds at most 1.
        m_sum += power(level - m_reference);
    }
}

void EnergyAverage::clear()
{
    *this = EnergyAverage{};
}

std::optional<double> EnergyAverage::leq() const
{
    if (m_count == 0 || m_nonFinite)
        return std::nullopt;
    // From the example above with two levels: 70 + 10·log10(1.1/2) ≈ 67.4 dB.
    const double leq = m_reference + 10.0 * std::log10(m_sum / static_cast<double>(m_count));
    if (!std::isfinite(leq))
        return std::nullopt;
    return leq;
}

std::optional<double> weightedEnergyMean(const double* levels, const double* weights, int n)
{
    // Starting at −∞ makes the first level the reference.
    double reference = -HUGE_VAL;
    double totalWeight = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(levels[i]))
            return std::nullopt;
        reference = std::fmax(reference, levels[i]);
        totalWeight += weights[i];
    }
    // Rejects an empty list and a total weight that is zero, negative or NaN.
    if (n == 0 || !(totalWeight > 0.0))
        return std::nullopt;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += weights[i] * power(levels[i] - reference);
    const double mean = reference + 10.0 * std::log10(sum / totalWeight);
    if (!std::isfinite(mean))
        return std::nullopt;
    return mean;
}

}  // namespace slm
