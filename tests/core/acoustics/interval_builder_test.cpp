#include "core/acoustics/interval_builder.h"

#include "core/acoustics/acoustics_reference.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

using test::referenceLeq;
using test::sampleAt;
using test::timeText;

TEST(IntervalBuilder, AnIntervalClosesWithTheFirstSampleOrClockTimeAfterIt)
{
    IntervalBuilder b(60);
    EXPECT_EQ(b.add(sampleAt(50.0, timeText(8, 3600 + 10), "dBA", 1.0)), std::nullopt);
    EXPECT_EQ(b.add(sampleAt(60.0, timeText(8, 3600 + 59), "dBA", 1.0)), std::nullopt);
    // The clock inside the open minute closes nothing; the next minute does.
    EXPECT_EQ(b.closeIfEnded(timeText(8, 3600 + 59)), std::nullopt);
    const auto closed = b.closeIfEnded(timeText(8, 3600 + 60));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->start, "08-12-2026,01:00:00");
    EXPECT_EQ(closed->count, 2);
    EXPECT_EQ(closed->unit, "dBA");
    EXPECT_NEAR(*closed->leq, referenceLeq({50.0, 60.0}), 1e-9);
    EXPECT_FALSE(b.hasOpenInterval());
    EXPECT_EQ(b.closeIfEnded(timeText(8, 7200)), std::nullopt);

    // A sample of the next interval closes the open one; so does one of an earlier interval
    // (the clock was set back), which then opens its own.
    b.add(sampleAt(70.0, timeText(8, 7200 + 5), "dBA", 1.0));
    const auto byNext = b.add(sampleAt(71.0, timeText(8, 7200 + 65), "dBA", 1.0));
    ASSERT_TRUE(byNext);
    EXPECT_EQ(byNext->start, "08-12-2026,02:00:00");
    b.add(sampleAt(72.0, timeText(8, 7200 + 66), "dBC", 1.0));
    EXPECT_TRUE(b.isBeforeOpen(sampleAt(40.0, timeText(8, 7000), "dBA", 1.0)));
    const auto byEarlier = b.add(sampleAt(40.0, timeText(8, 7000), "dBA", 1.0));
    ASSERT_TRUE(byEarlier);
    EXPECT_EQ(byEarlier->start, "08-12-2026,02:01:00");
    EXPECT_EQ(byEarlier->unit, kMixedUnit);
    EXPECT_EQ(byEarlier->leq, std::nullopt);
    EXPECT_EQ(b.close()->start, "08-12-2026,01:56:00");
    EXPECT_EQ(b.close(), std::nullopt);
    // A sample without a valid time belongs to no interval.
    EXPECT_EQ(b.add(sampleAt(40.0, "garbage", "dBA", 1.0)), std::nullopt);
    EXPECT_FALSE(b.hasOpenInterval());
}

}  // namespace
}  // namespace slm
