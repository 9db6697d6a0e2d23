/*
 * Checks how a logger's sample table is split and summarised by group. buildGroupList makes one
 * row for each run of consecutive equal group numbers, giving the run's first time, first unit,
 * rate and count. selectGroup gathers every sample of one group across all its runs, in table
 * order, with statistics and the index of the rate's entry. sampleRateEntryIndex matches a rate to
 * the entry whose one-decimal text it shows as. loggerTable derives each sample's level, time,
 * unit and rate from its index and group, so expected rows can be read straight off the input.
 */
#include "core/samples/group_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

// A logger table with one sample per entry of groups; sample i has level 60 + i, time "T<i>",
// unit dBC for odd i, and the rate 0.5 * group.
SampleTable loggerTable(const std::vector<int>& groups)
{
    SampleTable t;
    for (std::size_t i = 0; i < groups.size(); ++i)
        t.append(Sample{60.0 + static_cast<double>(i), "T" + std::to_string(i), i % 2 ? "dBC" : "dBA", groups[i],
                        0.5 * groups[i]});
    return t;
}

struct GroupListCase {
    const char* name;
    std::vector<int> groups;
    // Row fields in the order the cases give them: group, first time, first unit, rate, sample
    // count.
    std::vector<GroupRow> rows;
};

class GroupList : public testing::TestWithParam<GroupListCase> {};

TEST_P(GroupList, OneRowPerRunOfEqualGroupNumbers)
{
    // For example, TwoGroups {1,1,1,2,2} gives group 1 from T0 with 3 samples. Group 2 starts at
    // T3, which is odd and so dBC, with rate 0.5 × 2 = 1.0 and 2 samples. In GroupInTwoRuns, group
    // 1 coming back after group 2 opens a third row rather than merging.
    EXPECT_EQ(buildGroupList(loggerTable(GetParam().groups)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupList,
    testing::Values(
        GroupListCase{"Empty", {}, {}},
        GroupListCase{"TwoGroups", {1, 1, 1, 2, 2}, {{1, "T0", "dBA", 0.5, 3}, {2, "T3", "dBC", 1.0, 2}}},
        GroupListCase{"GroupInTwoRuns",
                      {1, 1, 2, 1},
                      {{1, "T0", "dBA", 0.5, 2}, {2, "T2", "dBA", 1.0, 1}, {1, "T3", "dBC", 0.5, 1}}},
        GroupListCase{"FileIsGroupZero", {0, 0, 0}, {{0, "T0", "dBA", 0.0, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectGroup, GathersEveryRunOfTheGroupInTableOrder)
{
    // Groups {1,1,2,1} select samples 0, 1 and 3, with levels 60, 61 and 63. The max is 63 at T3,
    // taking that sample's dBC unit, and the min is 60 at T0. Rate 0.5 is entry 2.
    const ShownGroup shown = selectGroup(loggerTable({1, 1, 2, 1}), 1);
    ASSERT_EQ(shown.samples.size(), 3u);
    EXPECT_EQ(shown.samples[0].timeText, "T0");
    EXPECT_EQ(shown.samples[1].timeText, "T1");
    EXPECT_EQ(shown.samples[2].timeText, "T3");
    EXPECT_EQ(shown.stats.maxValue, 63.0);
    EXPECT_EQ(shown.stats.maxTime, "T3");
    EXPECT_EQ(shown.stats.maxUnit, "dBC");
    EXPECT_EQ(shown.stats.minValue, 60.0);
    EXPECT_EQ(shown.stats.minTime, "T0");
    EXPECT_DOUBLE_EQ(shown.stats.average, (60.0 + 61.0 + 63.0) / 3);
    EXPECT_EQ(shown.stats.startTime, "T0");
    EXPECT_EQ(shown.stats.sampleRate, 0.5);
    EXPECT_EQ(shown.rateEntry, 2);
}

TEST(SelectGroup, OneSampleIsMaximumMinimumAndAverage)
{
    SampleTable t;
    t.append(Sample{65.0, "08-12-2026,4:05:09", "dBA", 3, 1.0});
    const ShownGroup shown = selectGroup(t, 3);
    EXPECT_EQ(shown.stats.count, 1);
    EXPECT_EQ(shown.stats.maxValue, 65.0);
    EXPECT_EQ(shown.stats.minValue, 65.0);
    EXPECT_EQ(shown.stats.average, 65.0);
    EXPECT_EQ(shown.stats.maxTime, "08-12-2026,4:05:09");
    EXPECT_EQ(shown.stats.minTime, "08-12-2026,4:05:09");
}

TEST(SelectGroup, LevelsAbove130ReportTheirTrueMinimum)
{
    SampleTable t;
    // Both levels exceed 130, yet the minimum is the real lowest level and not a ceiling value.
    t.append(Sample{131.5, "a", "dBC", 1, 0.5});
    t.append(Sample{135.0, "b", "dBC", 1, 0.5});
    const ShownGroup shown = selectGroup(t, 1);
    EXPECT_EQ(shown.stats.minValue, 131.5);
    EXPECT_EQ(shown.stats.minTime, "a");
    EXPECT_EQ(shown.stats.maxValue, 135.0);
}

TEST(SelectGroup, UnknownGroupIsEmpty)
{
    const ShownGroup shown = selectGroup(loggerTable({1, 2}), 7);
    EXPECT_TRUE(shown.samples.empty());
    EXPECT_EQ(shown.stats.count, 0);
    // A group with no samples has no statistics and no rate entry.
    EXPECT_FALSE(shown.rateEntry);
}

TEST(SampleRateEntry, MatchesTheRateAsShownWithOneDecimal)
{
    const struct {
        double rate;
        std::optional<int> entry;
    } cases[] = {
        {0.1, 0}, {0.2, 1}, {0.5, 2}, {1.0, 3}, {1.5, 4}, {2.0, 5}, {2.5, 6}, {3.0, 7}, {5.0, 8}, {10.0, 9},
        {0.3, std::nullopt}, {0.0, std::nullopt}, {20.0, std::nullopt}, {-0.1, std::nullopt},
        {0.14, 0},   // shown as "0.1"
        {0.96, 3},   // shown as "1.0"
        {9.96, 9},   // shown as "10.0"
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleRateEntryIndex(c.rate), c.entry) << "rate " << c.rate;
}

}  // namespace
}  // namespace slm
