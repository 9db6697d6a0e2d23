/*
 * Tests intervalLevels, which groups samples into fixed-length intervals on each day's clock and
 * reports count, max, min, Leq, L10 and L90 per interval. It also tests isIntervalLength.
 * expectRows checks each row against reference calculations over the samples that should fall in
 * it. acrossMidnight supplies samples straddling midnight, which are reused to test day alignment,
 * shuffled input, a mixed weighting, unparseable times and lengths that must divide a day.
 */
#include "core/acoustics/interval_levels.h"

#include "core/acoustics/acoustics_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace slm {
namespace {

using test::referenceLeq;
using test::referencePercentile;
using test::sampleAt;
using test::timeText;

// One expected row: its start text, the sample levels that must land in it, and whether its
// weightings are mixed.
struct ExpectedRow {
    std::string start;
    std::vector<double> levels;  // the row's samples
    bool mixed = false;
};

// Requires equal row counts, then checks count, max and min for every row. Leq, L10 and L90 must
// be empty for a mixed row; otherwise they must match the references within 1e-9.
void expectRows(const std::vector<IntervalLevel>& rows, const std::vector<ExpectedRow>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Labels any failure below with the row's start text.
        SCOPED_TRACE(expected[i].start);
        const IntervalLevel& r = rows[i];
        const std::vector<double>& levels = expected[i].levels;
        EXPECT_EQ(r.start, expected[i].start);
        EXPECT_EQ(r.count, static_cast<long>(levels.size()));
        EXPECT_EQ(r.max, *std::max_element(levels.begin(), levels.end()));
        EXPECT_EQ(r.min, *std::min_element(levels.begin(), levels.end()));
        if (expected[i].mixed) {
            EXPECT_FALSE(r.leq || r.l10 || r.l90);
            continue;
        }
        ASSERT_TRUE(r.leq && r.l10 && r.l90);
        EXPECT_NEAR(*r.leq, referenceLeq(levels), 1e-9);
        EXPECT_NEAR(*r.l10, referencePercentile(levels, 10), 1e-9);
        EXPECT_NEAR(*r.l90, referencePercentile(levels, 90), 1e-9);
    }
}

// Every 30 s from 23:58:30 on 7 December to 00:01:30 on 8 December.
std::vector<Sample> acrossMidnight()
{
    std::vector<Sample> s;
    const double levels[] = {50.0, 61.5, 58.0, 70.2, 66.0, 45.5, 47.0};
    for (int i = 0; i < 7; ++i) {
        // 86310 s is 23:58:30. Seven 30 s steps end at 87090 s, which becomes 00:01:30 of the next
        // day once t / 86400 and t % 86400 split it.
        const int t = 86310 + 30 * i;
        s.push_back(sampleAt(levels[i], timeText(7 + t / 86400, t % 86400), "dBA", 30.0));
    }
    return s;
}

TEST(IntervalLevels, MinuteRowsAcrossMidnightStartAtEachDaysOwnClock)
{
    expectRows(intervalLevels(acrossMidnight(), 60), {
                                                         {"07-12-2026,23:58:00", {50.0}},
                                                         {"07-12-2026,23:59:00", {61.5, 58.0}},
                                                         {"08-12-2026,00:00:00", {70.2, 66.0}},
                                                         {"08-12-2026,00:01:00", {45.5, 47.0}},
                                                     });
    // With 86400 s each day forms one row starting at 00:00:00, so the samples split three and
    // four at midnight.
    expectRows(intervalLevels(acrossMidnight(), 86400), {
                                                            {"07-12-2026,00:00:00", {50.0, 61.5, 58.0}},
                                                            {"08-12-2026,00:00:00", {70.2, 66.0, 45.5, 47.0}},
                                                        });
}

TEST(IntervalLevels, SamplesOutOfOrderStillGiveRowsInTimeOrder)
{
    std::vector<Sample> s = acrossMidnight();
    // A fixed seed keeps the shuffled order the same on every run.
    std::shuffle(s.begin(), s.end(), std::mt19937(3));
    const std::vector<IntervalLevel> shuffled = intervalLevels(s, 60);
    EXPECT_EQ(shuffled, intervalLevels(acrossMidnight(), 60));
}

TEST(IntervalLevels, MixedWeightingsBlankOnlyTheirOwnInterval)
{
    std::vector<Sample> s = acrossMidnight();
    // Only the 23:59 row holds the dBC sample, so only that row loses Leq, L10 and L90.
    s[2] = sampleAt(58.0, s[2].timeText, "dBC", 30.0);
    expectRows(intervalLevels(s, 60), {
                                          {"07-12-2026,23:58:00", {50.0}},
                                          {"07-12-2026,23:59:00", {61.5, 58.0}, true},
                                          {"08-12-2026,00:00:00", {70.2, 66.0}},
                                          {"08-12-2026,00:01:00", {45.5, 47.0}},
                                      });
}

TEST(IntervalLevels, LoggerTimesAndQuarterHours)
{
    // Logger samples write the hour without a leading zero; rows always carry two digits.
    const std::vector<Sample> s = {
        sampleAt(60.0, "08-12-2026,9:14:59"),
        sampleAt(62.0, "08-12-2026,9:15:00"),
        sampleAt(64.0, "08-12-2026,9:29:59"),
        sampleAt(66.0, "not a time"),
        sampleAt(68.0, "08-12-2026,10:00:00"),
    };
    // With 900 s rows, 9:14:59 falls in 09:00, and 9:15:00 and 9:29:59 fall in 09:15. The
    // unparseable sample is dropped, and no empty rows are made for 09:30 or 09:45.
    expectRows(intervalLevels(s, 900), {
                                           {"08-12-2026,09:00:00", {60.0}},
                                           {"08-12-2026,09:15:00", {62.0, 64.0}},
                                           {"08-12-2026,10:00:00", {68.0}},
                                       });
}

TEST(IntervalLevels, LengthMustDivideADay)
{
    // Each accepted length divides 86400 evenly; 7 and 7000 do not. Zero and negatives are
    // refused, and so are lengths above a day, even 172800, which is a multiple of it.
    for (long ok : {1L, 60L, 300L, 900L, 3600L, 7200L, 86400L})
        EXPECT_TRUE(isIntervalLength(ok)) << ok;
    for (long bad : {0L, -60L, 7L, 7000L, 86401L, 172800L})
        EXPECT_FALSE(isIntervalLength(bad)) << bad;
}

}  // namespace
}  // namespace slm
