#pragma once

#include <cstdint>

namespace slm {

// The sound level the simulated meter measures, as a pure function of time.
// Deterministic: the same profile and time always give the same level.
class LevelProfile {
public:
    // Always level (dB).
    static LevelProfile constant(double level);

    // A sound-like level around base (dB): two slow swells, smoothed noise and occasional
    // short spikes of 12 to 28 dB, all drawn from seed. Stays within 25.0 .. 135.0 dB.
    static LevelProfile wave(std::uint32_t seed, double base = 60.0);

    // The level at seconds since the start, rounded to 0.1 dB.
    double levelAt(double seconds) const;

    bool isConstant() const { return m_constant; }
    double base() const { return m_base; }
    std::uint32_t seed() const { return m_seed; }

private:
    LevelProfile(bool constant, double base, std::uint32_t seed);

    double noise(std::int64_t tick, std::uint64_t salt) const;  // uniform in [-1, 1)

    bool m_constant = true;
    double m_base = 60.0;
    std::uint32_t m_seed = 0;
};

}  // namespace slm
