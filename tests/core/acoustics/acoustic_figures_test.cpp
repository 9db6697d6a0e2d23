#include "core/acoustics/acoustic_accumulator.h"
#include "core/acoustics/acoustic_figures.h"

#include "core/acoustics/acoustics_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace slm {
namespace {

using test::referenceLeq;
using test::referencePercentile;
using test::sampleAt;
using test::samplesOf;

constexpr double kTolerance = 1e-9;  // dB

void expectNear(const std::optional<double>& actual, double expected, const char* what)
{
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(*actual, expected, kTolerance) << what;
}

// Every figure against the reference computations, for levels that all share one weighting.
void expectMatchesReference(const AcousticFigures& f, const std::vector<double>& levels, double rate, double threshold)
{
    const double n = static_cast<double>(levels.size());
    EXPECT_EQ(f.count, static_cast<long>(levels.size()));
    expectNear(f.leq, referenceLeq(levels), "leq");
    expectNear(f.sel, referenceLeq(levels) + 10.0 * std::log10(n * rate), "sel");
    expectNear(f.percentiles.l5, referencePercentile(levels, 5), "l5");
    expectNear(f.percentiles.l10, referencePercentile(levels, 10), "l10");
    expectNear(f.percentiles.l50, referencePercentile(levels, 50), "l50");
    expectNear(f.percentiles.l90, referencePercentile(levels, 90), "l90");
    expectNear(f.percentiles.l95, referencePercentile(levels, 95), "l95");
    long above = 0;
    for (double l : levels)
        above += l > threshold ? 1 : 0;
    expectNear(f.timeAbove, static_cast<double>(above) * rate, "timeAbove");
    expectNear(f.percentAbove, 100.0 * static_cast<double>(above) / n, "percentAbove");
}

TEST(AcousticFigures, ConstantLevelGivesThatLevelForEveryFigure)
{
    // 10 samples every 0.1 s last 1 s, so the sound exposure level equals the level too.
    const AcousticFigures f = acousticFigures(samplesOf(std::vector<double>(10, 63.7), 0.1), 63.7);
    EXPECT_EQ(f.unit, "dBA");
    EXPECT_EQ(f.leq, 63.7);
    EXPECT_EQ(f.sel, 63.7);
    for (const auto& l : {f.percentiles.l5, f.percentiles.l10, f.percentiles.l50, f.percentiles.l90, f.percentiles.l95})
        EXPECT_EQ(l, 63.7);
    EXPECT_EQ(f.max, 63.7);
    EXPECT_EQ(f.min, 63.7);
    // Strictly above: a level equal to the threshold does not count.
    EXPECT_EQ(f.timeAbove, 0.0);
    EXPECT_EQ(f.percentAbove, 0.0);
    EXPECT_NEAR(*f.duration, 1.0, 1e-15);
}

TEST(AcousticFigures, TwoLevelsHalfAndHalf)
{
    const double a = 60.0;
    const double b = 80.0;
    // leq = 10·log10((10^6 + 10^8) / 2) = 10·log10(50,500,000) = 77.0329...
    const double leq = 10.0 * std::log10((std::pow(10.0, a / 10) + std::pow(10.0, b / 10)) / 2);
    EXPECT_NEAR(leq, 77.03291378, 1e-8);
    const AcousticFigures f = acousticFigures(samplesOf({a, b, a, b, b, a}, 0.5), 70.0);
    expectNear(f.leq, leq, "leq");
    // 6 samples × 0.5 s = 3 s: sel = leq + 10·log10(3).
    expectNear(f.sel, leq + 4.771212547, "sel");
    // Sorted 60 60 60 80 80 80: L50 has h = 2.5, halfway between x2 = 60 and x3 = 80.
    expectNear(f.percentiles.l50, 70.0, "l50");
    expectNear(f.timeAbove, 1.5, "timeAbove");
    expectNear(f.percentAbove, 50.0, "percentAbove");
}

TEST(AcousticFigures, OneSampleGivesItsLevel)
{
    const AcousticFigures f = acousticFigures(samplesOf({71.2}, 2.0), 80.0);
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.leq, 71.2);
    EXPECT_EQ(f.percentiles, (PercentileLevels{71.2, 71.2, 71.2, 71.2, 71.2}));
    expectNear(f.sel, 71.2 + 10.0 * std::log10(2.0), "sel");
    EXPECT_EQ(f.timeAbove, 0.0);
}

struct PercentileCase {
    const char* name;
    std::vector<double> levels;
    PercentileLevels expected;
};

void PrintTo(const PercentileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Hand-computed: N levels sorted as x0…x(N−1), h = (N − 1)(100 − n)/100.
const PercentileCase kPercentileCases[] = {
    // N = 4, sorted 40 50 60 70: L5 h = 2.85 → 60 + 0.85·10; L10 h = 2.7 → 67; L50 h = 1.5 → 55;
    // L90 h = 0.3 → 43; L95 h = 0.15 → 41.5.
    {"Interpolation", {70.0, 40.0, 60.0, 50.0}, {68.5, 67.0, 55.0, 43.0, 41.5}},
    // N = 11, sorted 50 50 60 70 70 70 80 90 90 100 100: L5 h = 9.5 → between x9 = x10 = 100;
    // L10 h = 9 → x9 = 100; L50 h = 5 → x5 = 70; L90 h = 1 → x1 = 50; L95 h = 0.5 → between
    // x0 = x1 = 50.
    {"Ties", {90.0, 50.0, 70.0, 100.0, 70.0, 60.0, 80.0, 100.0, 70.0, 90.0, 50.0}, {100.0, 100.0, 70.0, 50.0, 50.0}},
    // N = 2, sorted 30.5 31.5: L5 h = 0.95 → 31.45; L10 0.9 → 31.4; L50 0.5 → 31; L90 0.1 → 30.6;
    // L95 0.05 → 30.55.
    {"TwoLevels", {31.5, 30.5}, {31.45, 31.4, 31.0, 30.6, 30.55}},
};

class Percentiles : public testing::TestWithParam<PercentileCase> {};

TEST_P(Percentiles, OnTheMeterGridAndOffIt)
{
    const PercentileCase& c = GetParam();
    // The same levels in tenths (a histogram) and moved off the 0.1 dB grid by 0.0123 dB (a list).
    for (const double shift : {0.0, 0.0123}) {
        std::vector<double> levels;
        for (double l : c.levels)
            levels.push_back(l + shift);
        const PercentileLevels p = acousticFigures(samplesOf(levels)).percentiles;
        SCOPED_TRACE(shift);
        expectNear(p.l5, *c.expected.l5 + shift, "l5");
        expectNear(p.l10, *c.expected.l10 + shift, "l10");
        expectNear(p.l50, *c.expected.l50 + shift, "l50");
        expectNear(p.l90, *c.expected.l90 + shift, "l90");
        expectNear(p.l95, *c.expected.l95 + shift, "l95");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Percentiles, testing::ValuesIn(kPercentileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AcousticFigures, MatchReferenceForRandomLevelsOnAndOffTheGrid)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> tenths(300, 1300);
    std::uniform_real_distribution<double> anyLevel(-20.0, 250.0);
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + round * 37;
        std::vector<double> levels;
        for (int i = 0; i < n; ++i)
            levels.push_back(round % 2 ? anyLevel(random) : tenths(random) / 10.0);
        SCOPED_TRACE(round);
        expectMatchesReference(acousticFigures(samplesOf(levels, 0.5), 65.0), levels, 0.5, 65.0);
    }
}

TEST(AcousticAccumulator, LiveFiguresFollowEachSampleAndSurviveALevelOffTheGrid)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> tenths(300, 1300);
    AcousticAccumulator live;
    std::vector<double> levels;
    for (int i = 0; i < 3000; ++i) {
        // Meter levels, then from sample 2000 on a few levels read from a file (0.01 dB).
        const double level = i >= 2000 && i % 100 == 0 ? 55.55 : tenths(random) / 10.0;
        levels.push_back(level);
        live.add(sampleAt(level, "08-12-2026,10:00:00", "dBA", 0.1));
        if (i % 499 == 0 || i == 2000 || i == 2999) {
            SCOPED_TRACE(i);
            expectMatchesReference(live.figures(72.5), levels, 0.1, 72.5);
        }
    }
    // A new run after clear() sees none of the old levels, in either mode.
    live.clear();
    for (const std::vector<double>& run : {std::vector<double>{40.0, 41.0}, std::vector<double>{40.05, 41.05}}) {
        live.clear();
        for (double l : run)
            live.add(sampleAt(l));
        EXPECT_EQ(live.figures().percentiles.l50, (run[0] + run[1]) / 2);
        EXPECT_EQ(live.figures().max, run[1]);
    }
}

TEST(AcousticFigures, MixedWeightingsLeaveOnlyTheExtremes)
{
    std::vector<Sample> samples = samplesOf({60.0, 70.0, 80.0});
    samples[1] = sampleAt(70.0, samples[1].timeText, "dBC");
    const AcousticFigures f = acousticFigures(samples, 65.0);
    EXPECT_EQ(f.unit, "mixed");
    EXPECT_EQ(f.count, 3);
    EXPECT_EQ(f.max, 80.0);
    EXPECT_EQ(f.min, 60.0);
    EXPECT_EQ(f.threshold, 65.0);
    for (const auto& figure : {f.leq, f.sel, f.percentiles.l5, f.percentiles.l10, f.percentiles.l50,
                               f.percentiles.l90, f.percentiles.l95, f.timeAbove, f.percentAbove})
        EXPECT_FALSE(figure.has_value());
    EXPECT_EQ(acousticFigures(samplesOf({60.0}, 1.0, "dBC")).unit, "dBC");
}

TEST(AcousticFigures, FiguresThatAreNotFiniteAreNull)
{
    // A header without a number gives the rate 0: the exposure level would be minus infinity.
    const AcousticFigures zeroRate = acousticFigures(samplesOf({60.0, 62.0}, 0.0), 61.0);
    EXPECT_TRUE(zeroRate.leq.has_value());
    EXPECT_FALSE(zeroRate.sel.has_value());
    EXPECT_EQ(zeroRate.timeAbove, 0.0);
    EXPECT_EQ(zeroRate.duration, 0.0);

    const AcousticFigures nan = acousticFigures(samplesOf({60.0, std::nan("")}));
    EXPECT_EQ(nan.count, 2);
    EXPECT_FALSE(nan.leq.has_value());
    EXPECT_FALSE(nan.percentiles.l50.has_value());
    EXPECT_FALSE(nan.max.has_value());

    const AcousticFigures none = acousticFigures({}, 60.0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.unit, "");
    EXPECT_FALSE(none.leq || none.sel || none.max || none.duration || none.timeAbove || none.percentAbove);
}

TEST(AcousticFigures, ExtremeLevelsKeepAFiniteEnergyMean)
{
    // 10^(L/10) itself overflows a double above about 3083 dB and vanishes below about −3233 dB.
    expectNear(acousticFigures(samplesOf({5000.0, 5000.0})).leq, 5000.0, "equal high levels");
    expectNear(acousticFigures(samplesOf({-4000.0, -4000.0})).leq, -4000.0, "equal low levels");
    expectNear(acousticFigures(samplesOf({4000.0, 0.0})).leq, 4000.0 - 10.0 * std::log10(2.0), "one dominant level");
}

TEST(AcousticFigures, LeqIsNamedAfterTheWeighting)
{
    EXPECT_EQ(leqName("dBA"), "LAeq");
    EXPECT_EQ(leqName("dBC"), "LCeq");
    EXPECT_EQ(leqName("mixed"), "Leq");
}

}  // namespace
}  // namespace slm
