/*
 * Tests LevelProfile. A constant profile is checked for rounding to tenths. A seeded wave is
 * checked for repeatability and for realistic behaviour over a sampled run: a centred median,
 * spikes, bounds, tenth-step values and frequent changes.
 */
#include "sim/level_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace slm {
namespace {

// Samples levelAt from t = 0 to just under seconds; a run of 30 s at a 0.1 s step gives about 300
// values.
std::vector<double> sample(const LevelProfile& p, double seconds, double step)
{
    std::vector<double> out;
    for (double t = 0; t < seconds; t += step)
        out.push_back(p.levelAt(t));
    return out;
}

TEST(LevelProfile, ConstantIsExactToATenth)
{
    // 63.24 is stored as 63.2 and returned unchanged at any time.
    const LevelProfile p = LevelProfile::constant(63.24);
    EXPECT_DOUBLE_EQ(p.levelAt(0.0), 63.2);
    EXPECT_DOUBLE_EQ(p.levelAt(1234.5), 63.2);
}

TEST(LevelProfile, WaveIsDeterministicPerSeedAndDiffersBetweenSeeds)
{
    const auto a = sample(LevelProfile::wave(7), 30, 0.1);
    EXPECT_EQ(a, sample(LevelProfile::wave(7), 30, 0.1));
    EXPECT_NE(a, sample(LevelProfile::wave(8), 30, 0.1));
}

TEST(LevelProfile, WaveMovesLikeSoundWithSpikesAndStaysInBounds)
{
    // Two minutes of samples are taken at a 0.1 s step, so the median lies near the base of 60 and
    // the maximum shows whether any spike occurred.
    const auto levels = sample(LevelProfile::wave(3, 60.0), 120, 0.1);
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_NEAR(median, 60.0, 5.0);
    EXPECT_GT(sorted.back() - median, 12.0) << "no spike in two minutes";
    EXPECT_GE(sorted.front(), 25.0);
    EXPECT_LE(sorted.back(), 135.0);
    for (double l : levels)
        EXPECT_DOUBLE_EQ(l, std::round(l * 10.0) / 10.0);
    // Not a constant in disguise: consecutive frames usually differ.
    int changes = 0;
    for (std::size_t i = 1; i < levels.size(); ++i)
        changes += levels[i] != levels[i - 1];
    EXPECT_GT(changes, static_cast<int>(levels.size()) / 2);
}

}  // namespace
}  // namespace slm
