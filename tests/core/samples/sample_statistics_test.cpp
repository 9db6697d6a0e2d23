/*
 * Checks statistics over sample tables. statisticsOf folds a whole table into SampleStatistics:
 * max and min with their earliest times and units, average, count and start time.
 * SampleStatistics::add reports which extreme moved. reset clears the run but keeps units and
 * rate. rangeStatistics covers only indices a through b inclusive and returns the index of each
 * extreme. tableOf names sample i "t<i>" and alternates units, so a tie's chosen time and unit
 * show which sample won.
 */
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

Sample at(double value, const std::string& time, const std::string& unit = "dBA")
{
    // Group 0 and rate 0.5 are fixed, so only value, time and unit vary between samples.
    return Sample{value, time, unit, 0, 0.5};
}

SampleTable tableOf(const std::vector<double>& values)
{
    SampleTable t;
    for (std::size_t i = 0; i < values.size(); ++i)
        t.append(at(values[i], "t" + std::to_string(i), i % 2 ? "dBC" : "dBA"));
    return t;
}

struct StatsCase {
    const char* name;
    std::vector<double> values;
    double max;
    const char* maxTime;
    double min;
    const char* minTime;
    double average;
};

class StatisticsOfTable : public testing::TestWithParam<StatsCase> {};

TEST_P(StatisticsOfTable, ReportsTrueExtremesWithTheirEarliestTimes)
{
    const StatsCase& c = GetParam();
    const SampleStatistics st = statisticsOf(tableOf(c.values));
    EXPECT_DOUBLE_EQ(st.maxValue, c.max);
    EXPECT_EQ(st.maxTime, c.maxTime);
    EXPECT_DOUBLE_EQ(st.minValue, c.min);
    EXPECT_EQ(st.minTime, c.minTime);
    EXPECT_DOUBLE_EQ(st.average, c.average);
    // Count is the number of values, and the start time is always the first sample's.
    EXPECT_EQ(st.count, static_cast<long>(c.values.size()));
    EXPECT_EQ(st.startTime, "t0");
}

// In TieKeepsEarliestMax, 60 appears at t1 and t2 and t1 is kept, with average 170/3. Negative and
// zero levels are handled like any others.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsOfTable,
    testing::Values(
        StatsCase{"FirstSampleSeedsBoth", {45.3}, 45.3, "t0", 45.3, "t0", 45.3},
        StatsCase{"TieKeepsEarliestMax", {50.0, 60.0, 60.0}, 60.0, "t1", 50.0, "t0", 170.0 / 3},
        StatsCase{"TieKeepsEarliestMin", {50.0, 40.0, 40.0, 55.0}, 55.0, "t3", 40.0, "t1", 46.25},
        // A reset value of 150.0 would hide this minimum; 0 would hide this maximum.
        StatsCase{"AllAbove150", {151.0, 160.0}, 160.0, "t1", 151.0, "t0", 155.5},
        StatsCase{"ZeroLevels", {0.0, 0.0}, 0.0, "t0", 0.0, "t0", 0.0},
        StatsCase{"NegativeLevels", {-3.0, -1.0}, -1.0, "t1", -3.0, "t0", -2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleStatistics, AddReportsWhichExtremeChangedAndCarriesUnits)
{
    SampleStatistics st;
    // The first sample seeds both extremes, so both report a change.
    auto c = st.add(at(45.3, "a", "dBA"));
    EXPECT_TRUE(c.maxChanged);
    EXPECT_TRUE(c.minChanged);
    // An equal value moves neither extreme, so the min keeps "a" and its dBA unit.
    c = st.add(at(45.3, "b", "dBC"));
    EXPECT_FALSE(c.maxChanged);
    EXPECT_FALSE(c.minChanged);
    // A new maximum brings its own unit, while the minimum's unit stays dBA.
    c = st.add(at(50.0, "c", "dBC"));
    EXPECT_TRUE(c.maxChanged);
    EXPECT_FALSE(c.minChanged);
    EXPECT_EQ(st.maxUnit, "dBC");
    EXPECT_EQ(st.minUnit, "dBA");
    EXPECT_EQ(st.minTime, "a");
}

TEST(SampleStatistics, ResetStartsANewRunButKeepsUnitsAndRate)
{
    SampleStatistics st;
    st.sampleRate = 2.0;
    st.add(at(90.0, "a", "dBC"));
    // After reset, count, sum and times are empty, but the last units and the rate remain.
    st.reset();
    EXPECT_EQ(st.count, 0);
    EXPECT_EQ(st.sum, 0.0);
    EXPECT_TRUE(st.startTime.empty());
    EXPECT_TRUE(st.maxTime.empty());
    EXPECT_EQ(st.maxUnit, "dBC");
    EXPECT_EQ(st.sampleRate, 2.0);
    // The first sample after a reset seeds both extremes, however low the earlier maximum was.
    st.add(at(20.0, "b", "dBA"));
    EXPECT_EQ(st.maxValue, 20.0);
    EXPECT_EQ(st.minValue, 20.0);
    EXPECT_EQ(st.startTime, "b");
    EXPECT_EQ(st.average, 20.0);
}

struct RangeCase {
    const char* name;
    std::vector<double> values;
    std::size_t a;
    std::size_t b;
    std::size_t maxIndex;
    std::size_t minIndex;
    double average;
};

class RangeOfTable : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeOfTable, WalksOnlyTheSamplesBetweenTheCursors)
{
    const RangeCase& c = GetParam();
    const SampleTable t = tableOf(c.values);
    // a and b are inclusive table indices, so the count is b − a + 1.
    const RangeStatistics r = rangeStatistics(t, c.a, c.b);
    EXPECT_EQ(r.maxIndex, c.maxIndex);
    EXPECT_EQ(r.minIndex, c.minIndex);
    EXPECT_DOUBLE_EQ(r.maxValue, c.values[c.maxIndex]);
    EXPECT_DOUBLE_EQ(r.minValue, c.values[c.minIndex]);
    EXPECT_DOUBLE_EQ(r.average, c.average);
    EXPECT_EQ(r.count, static_cast<long>(c.b - c.a + 1));
}

// In AdjacentEqual, 70 at indices 1 and 2 gives index 1 for both extremes. In
// OutsideValuesIgnored, 200 and −5 lie outside 1..3, leaving max 55 at index 2, min 45 at index 3
// and average 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeOfTable,
    testing::Values(
        RangeCase{"AdjacentEqualTakeTheEarlierForBoth", {10.0, 70.0, 70.0, 99.0}, 1, 2, 1, 1, 70.0},
        RangeCase{"AdjacentDifferent", {10.0, 60.0, 80.0, 99.0}, 1, 2, 2, 1, 70.0},
        RangeCase{"SingleSample", {10.0, 60.0}, 1, 1, 1, 1, 60.0},
        RangeCase{"OutsideValuesIgnored", {200.0, 50.0, 55.0, 45.0, -5.0}, 1, 3, 2, 3, 50.0},
        RangeCase{"AllAbove150", {151.0, 152.0}, 0, 1, 1, 0, 151.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace slm
