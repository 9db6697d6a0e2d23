/*
 * Tests dayEveningNight, which splits samples by clock time into day, evening and night levels and
 * combines them into Lden. A full day of minute samples is compared against an independent
 * reference formula, and a small hand-worked case pins the period boundaries. Further cases check
 * that a missing period leaves the dependent values empty and that mixed weightings blank every
 * result.
 */
#include "core/acoustics/day_evening_night.h"

#include "core/acoustics/acoustics_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace slm {
namespace {

using test::referenceLeq;
using test::sampleAt;
using test::timeText;

// Weights the day level over 12 hours, the evening level plus 5 dB over 4 hours and the night
// level plus 10 dB over 8 hours, then takes the energy mean over 24 hours.
double referenceLden(double day, double evening, double night)
{
    return 10.0
         * std::log10((12 * std::pow(10.0, day / 10) + 4 * std::pow(10.0, (evening + 5) / 10)
                       + 8 * std::pow(10.0, (night + 10) / 10))
                      / 24);
}

TEST(DayEveningNight, TwentyFourHoursFromNoonToNoonPoolTheTwoDays)
{
    // One sample a minute from 12:00:00 on 7 December to 11:59:00 on 8 December, the level
    // varying with the minute and with the part of the day it was made in.
    std::vector<Sample> samples;
    std::vector<double> day;
    std::vector<double> evening;
    std::vector<double> night;
    for (int m = 0; m < 1440; ++m) {
        const int t = (12 * 60 + m) * 60;  // seconds from 00:00 on 7 December
        const int hour = t / 3600 % 24;
        // Day runs from 07:00 to 19:00 and evening from 19:00 to 23:00; everything else is night.
        const double base = hour >= 7 && hour < 19 ? 62.0 : hour >= 19 && hour < 23 ? 55.0 : 44.0;
        // m % 53 adds 0.0 to 5.2 dB, so levels vary within each period and their pattern does not
        // line up with period edges.
        const double level = base + (m % 53) / 10.0;
        // t / 86400 moves to the next day after midnight, and t % 86400 is the second within that
        // day.
        samples.push_back(sampleAt(level, timeText(7 + t / 86400, t % 86400), "dBA", 60.0));
        (hour >= 7 && hour < 19 ? day : hour >= 19 && hour < 23 ? evening : night).push_back(level);
    }
    // 720, 240 and 480 minutes are the 12, 4 and 8 hours of the three periods.
    ASSERT_EQ(day.size(), 720u);
    ASSERT_EQ(evening.size(), 240u);
    ASSERT_EQ(night.size(), 480u);

    const DayEveningNight den = dayEveningNight(samples);
    ASSERT_TRUE(den.lday && den.levening && den.lnight && den.lden);
    EXPECT_NEAR(*den.lday, referenceLeq(day), 1e-9);
    EXPECT_NEAR(*den.levening, referenceLeq(evening), 1e-9);
    EXPECT_NEAR(*den.lnight, referenceLeq(night), 1e-9);
    EXPECT_NEAR(*den.lden, referenceLden(referenceLeq(day), referenceLeq(evening), referenceLeq(night)), 1e-9);
}

TEST(DayEveningNight, ConstantPeriodLevelsGiveTheHandComputedLden)
{
    // 60, 55 and 45 dB: (12·10^6 + 4·10^6 + 8·10^5.5) / 24 = 18,529,822.13 / 24 = 772,075.92,
    // and 10·log10 of that is 58.876600 dB.
    const std::vector<Sample> s = {sampleAt(45.0, "08-12-2026,06:59:59"), sampleAt(60.0, "08-12-2026,07:00:00"),
                                   sampleAt(60.0, "08-12-2026,18:59:59"), sampleAt(55.0, "08-12-2026,19:00:00"),
                                   sampleAt(55.0, "08-12-2026,22:59:59"), sampleAt(45.0, "08-12-2026,23:00:00")};
    // Each boundary has a sample on both sides: 06:59:59 is night and 07:00:00 is day, 18:59:59 is
    // day and 19:00:00 is evening, 22:59:59 is evening and 23:00:00 is night.
    const DayEveningNight den = dayEveningNight(s);
    EXPECT_EQ(den.lday, 60.0);
    EXPECT_EQ(den.levening, 55.0);
    EXPECT_EQ(den.lnight, 45.0);
    ASSERT_TRUE(den.lden);
    EXPECT_NEAR(*den.lden, 58.876600087, 1e-8);
}

TEST(DayEveningNight, MissingPeriodOrMixedWeightings)
{
    const DayEveningNight daytime = dayEveningNight(std::vector<Sample>{sampleAt(60.0, "08-12-2026,12:00:00")});
    EXPECT_EQ(daytime.lday, 60.0);
    // With only a day sample, evening and night stay empty, and Lden needs all three periods.
    EXPECT_FALSE(daytime.levening || daytime.lnight || daytime.lden);

    const DayEveningNight mixed = dayEveningNight(std::vector<Sample>{
        sampleAt(60.0, "08-12-2026,12:00:00", "dBA"), sampleAt(50.0, "08-12-2026,20:00:00", "dBC"),
        sampleAt(40.0, "08-12-2026,01:00:00", "dBA")});
    // One dBC sample among dBA ones empties every field, not just the evening one.
    EXPECT_EQ(mixed, DayEveningNight{});
}

}  // namespace
}  // namespace slm
