/*
 * Computes the simulated level from time alone, with no state beyond the profile's three fields. A
 * wave adds two sine swells with a seed-derived phase, interpolated hash noise and decaying spikes
 * to the base, then clamps and rounds. Every random value hashes the seed, a salt and a tick or
 * second, so times can be evaluated in any order.
 */
#include "sim/level_profile.h"

#include <algorithm>
#include <cmath>

namespace slm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMinLevel = 25.0;
constexpr double kMaxLevel = 135.0;
constexpr double kNoiseTicksPerSecond = 4.0;
constexpr int kSpikeOneIn = 6;       // chance of a spike starting in a given second
constexpr double kSpikeDecaySeconds = 0.35;

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64 finaliser
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double roundToTenth(double v)
{
    return std::round(v * 10.0) / 10.0;
}

}  // namespace

LevelProfile::LevelProfile(bool constant, double base, std::uint32_t seed)
    : m_constant(constant)
    , m_base(base)
    , m_seed(seed)
{
}

LevelProfile LevelProfile::constant(double level)
{
    return LevelProfile(true, level, 0);
}

LevelProfile LevelProfile::wave(std::uint32_t seed, double base)
{
    return LevelProfile(false, base, seed);
}

double LevelProfile::noise(std::int64_t tick, std::uint64_t salt) const
{
    const std::uint64_t h = mix(mix(static_cast<std::uint64_t>(m_seed) ^ (salt << 32)) ^ static_cast<std::uint64_t>(tick));
    // The top 53 bits divided by 2^52 lie in [0, 2), and subtracting 1 shifts them to [-1, 1).
    return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

double LevelProfile::levelAt(double seconds) const
{
    if (m_constant)
        return roundToTenth(m_base);

    const double phase = static_cast<double>(m_seed % 1000) / 1000.0 * 2.0 * kPi;
    double level = m_base + 8.0 * std::sin(2.0 * kPi * seconds / 23.0 + phase)
                   + 3.0 * std::sin(2.0 * kPi * seconds / 3.7 + 2.0 * phase);

    // Smoothed noise: linear between random values at a few ticks per second.
    const double x = seconds * kNoiseTicksPerSecond;
    const auto tick = static_cast<std::int64_t>(std::floor(x));
    const double f = x - static_cast<double>(tick);
    // Interpolates between the noise values at the surrounding quarter-second ticks. At f = 0.25
    // the weights are 0.75 and 0.25, and the amplitude is 1.5 dB.
    level += 1.5 * ((1.0 - f) * noise(tick, 1) + f * noise(tick + 1, 1));

    // Spikes: a second may start one at a random moment within it; it decays quickly.
    const auto second = static_cast<std::int64_t>(std::floor(seconds));
    // Only spikes from this second and the two before it are summed. Any earlier spike is at least
    // 2 s old and adds at most 28 * exp(-2 / 0.35), about 0.09 dB.
    for (std::int64_t s = second - 2; s <= second; ++s) {
        if (mix(mix(m_seed ^ 0x5bd1e995ULL) ^ static_cast<std::uint64_t>(s)) % kSpikeOneIn != 0)
            continue;
        const double start = static_cast<double>(s) + 0.5 * (noise(s, 2) + 1.0);
        if (seconds < start)
            continue;
        const double height = 20.0 + 8.0 * noise(s, 3);
        level += height * std::exp(-(seconds - start) / kSpikeDecaySeconds);
    }
    // Clamped before rounding, so the result is a tenth within 25.0 .. 135.0.
    return roundToTenth(std::clamp(level, kMinLevel, kMaxLevel));
}

}  // namespace slm
