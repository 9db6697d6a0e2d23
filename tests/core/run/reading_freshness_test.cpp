#include "core/run/reading_freshness.h"

#include <gtest/gtest.h>

#include <vector>

namespace slm {
namespace {

// Frames at the given times (ms); the rule's allowed age afterwards.
TEST(ReadingFreshness, AllowedAgeIsThreeMediansOfTheLastSixteenIntervalsAndAtLeastASecond)
{
    struct Case {
        const char* name;
        std::vector<SteadyMs> frames;
        SteadyMs expected;
    };
    std::vector<SteadyMs> regular100, regular500, lastSixteenFast;
    for (int i = 0; i <= 16; ++i) {
        regular100.push_back(i * 100);
        regular500.push_back(i * 500);
    }
    // One slow interval, then sixteen fast ones: the slow one is forgotten.
    lastSixteenFast.push_back(0);
    for (int i = 0; i <= 16; ++i)
        lastSixteenFast.push_back(5000 + i * 100);
    const Case cases[] = {
        {"no frame yet", {}, 1000},
        {"one frame, no interval", {0}, 1000},
        {"fast meter: the floor", regular100, 1000},
        {"half-second meter", regular500, 1500},
        {"even count: mean of the middle two", {0, 400, 1000}, 1500},
        {"odd count: the middle one", {0, 100, 800, 1500}, 2100},
        {"an outlier does not move the median", {0, 600, 1200, 1800, 11800}, 1800},
        {"only the last sixteen intervals count", lastSixteenFast, 1000},
    };
    for (const Case& c : cases) {
        ReadingFreshness f;
        for (SteadyMs t : c.frames)
            f.frameDecoded(t);
        EXPECT_EQ(f.staleAfterMs(), c.expected) << c.name;
    }
}

TEST(ReadingFreshness, CurrentUntilTheAllowedAgeIsExceeded)
{
    ReadingFreshness f;
    EXPECT_FALSE(f.current(0));  // nothing before the first frame
    f.bytesReceived(0);
    EXPECT_FALSE(f.current(0));
    f.frameDecoded(200);
    EXPECT_TRUE(f.current(200));
    EXPECT_TRUE(f.current(1200));   // exactly the allowed age
    EXPECT_FALSE(f.current(1201));  // older
    EXPECT_TRUE(f.current(100));    // a clock read before the frame: no age
    f.reset();
    EXPECT_FALSE(f.current(300));  // a new link: no reading until its own first frame
    EXPECT_FALSE(f.hasReading());
}

TEST(ReadingFreshness, ReadingsAreMissingOnlyWhileBytesArriveWithoutFrames)
{
    ReadingFreshness f;
    EXPECT_FALSE(f.readingsMissing(5000));  // no bytes at all: that is a silent link, not this
    f.bytesReceived(1000);
    EXPECT_FALSE(f.readingsMissing(2000));  // a first frame may still be on its way
    EXPECT_TRUE(f.readingsMissing(2001));
    f.frameDecoded(2100);
    EXPECT_FALSE(f.readingsMissing(3100));
    EXPECT_TRUE(f.readingsMissing(3101));
}

}  // namespace
}  // namespace slm
