/*
 * Accumulates samples one by one into count, rate, range, weighting, energy mean and level
 * distribution, and derives AcousticFigures from them on request; clear() starts a new set.
 */
#include "core/acoustics/acoustic_accumulator.h"

#include "core/samples/sample.h"

#include <cmath>

namespace slm {

namespace {

std::optional<double> finiteOrNull(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

void AcousticAccumulator::add(const Sample& s)
{
    // The first sample fixes the rate and seeds the range, even if its level is not finite.
    if (m_count == 0) {
        m_rate = s.sampleRate;
        m_max = s.value;
        m_min = s.value;
    }
    ++m_count;
    m_weighting.add(s.unit);
    m_energy.add(s.value);
    // A level that is not finite still counts and still spoils the energy mean, but stays out of
    // the range and the distribution.
    if (!std::isfinite(s.value)) {
        m_nonFinite = true;
        return;
    }
    m_max = std::fmax(m_max, s.value);
    m_min = std::fmin(m_min, s.value);
    m_levels.add(s.value);
}

void AcousticAccumulator::clear()
{
    m_count = 0;
    m_nonFinite = false;
    m_rate = 0.0;
    m_max = 0.0;
    m_min = 0.0;
    m_weighting.clear();
    m_energy.clear();
    m_levels.clear();
}

AcousticFigures AcousticAccumulator::figures(std::optional<double> threshold) const
{
    AcousticFigures f;
    f.count = m_count;
    f.unit = m_weighting.unit();
    f.rate = m_rate;
    f.threshold = threshold;
    if (m_count == 0)
        return f;
    const double n = static_cast<double>(m_count);
    f.duration = finiteOrNull(n * m_rate);
    // After such a level, only count, unit, rate and duration are given.
    if (m_nonFinite)
        return f;
    f.max = m_max;
    f.min = m_min;
    if (m_weighting.mixed())
        return f;
    f.leq = m_energy.leq();
    if (f.leq)
        f.sel = finiteOrNull(*f.leq + 10.0 * std::log10(n * m_rate));
    f.percentiles = m_levels.percentiles();
    if (threshold) {
        const double above = static_cast<double>(m_levels.countAbove(*threshold));
        f.timeAbove = finiteOrNull(above * m_rate);
        // For example, 3 of 10 samples above the threshold give 30.
        f.percentAbove = 100.0 * above / n;
    }
    return f;
}

}  // namespace slm
