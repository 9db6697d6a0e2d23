/*
 * Checks the controller that decides, tick by tick, whether a run takes a sample, along with the
 * sampling-rate table and the recording-cycle texts. RunControl only starts when the link is
 * alive. Each tick then weighs the link, the hold flag and how many samples the table already
 * holds against the group number, and returns Sample, Skip or LimitReached. LimitReached also
 * stops the run. Sampling rates map seconds to a period in whole tenths, and both of their texts
 * map to one table index. recordingCycle turns group count times rate into duration texts and
 * start and end times, which are checked with TZ pinned to UTC.
 */
#include "core/run/recording_cycle.h"
#include "core/run/run_control.h"
#include "core/samples/sampling_rates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace slm {
namespace {

TEST(RunControl, StartsOnlyWithALiveLink)
{
    RunControl rc;
    // A dead link refuses the start and leaves the controller stopped, whatever the rate.
    EXPECT_FALSE(rc.start(0.5, false));
    EXPECT_FALSE(rc.running());
    EXPECT_TRUE(rc.start(0.1, true));
    EXPECT_TRUE(rc.running());
    EXPECT_DOUBLE_EQ(rc.sampleRate(), 0.1);
    rc.stop();
    EXPECT_FALSE(rc.running());
}

TEST(RunControl, TickRules)
{
    struct Case {
        const char* name;
        bool linkAlive;
        bool hold;
        std::size_t tableSize;
        RunControl::Tick expected;
        bool runningAfter;
    };
    // With group number 5, a table of 4 still records into the fifth slot, and a table of 5 ends
    // the run. Hold wins over the limit: a held tick at 5 skips and the run keeps going.
    const Case cases[] = {
        {"records", true, false, 0, RunControl::Tick::Sample, true},
        {"hold skips", true, true, 0, RunControl::Tick::Skip, true},
        {"dead link skips", false, false, 0, RunControl::Tick::Skip, true},
        {"last slot still records", true, false, 4, RunControl::Tick::Sample, true},
        {"full table ends the run", true, false, 5, RunControl::Tick::LimitReached, false},
        {"hold at the limit does not end the run", true, true, 5, RunControl::Tick::Skip, true},
    };
    for (const Case& c : cases) {
        RunControl rc;
        rc.setGroupNumber(5);
        ASSERT_TRUE(rc.start(0.5, true));
        EXPECT_EQ(rc.tick(c.linkAlive, c.hold, c.tableSize), c.expected) << c.name;
        EXPECT_EQ(rc.running(), c.runningAfter) << c.name;
    }
}

TEST(RunControl, RunWithLimitFiveRecordsExactlyFive)
{
    RunControl rc;
    rc.setGroupNumber(5);
    ASSERT_TRUE(rc.start(0.1, true));
    std::size_t size = 0;
    int ticks = 0;
    // The cap of 100 ticks keeps the loop finite even if the run never stopped.
    while (rc.running() && ticks < 100) {
        if (rc.tick(true, false, size) == RunControl::Tick::Sample)
            ++size;
        ++ticks;
    }
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ticks, 6);  // the sixth tick ends the run
}

TEST(RunControl, TicksOutsideARunDoNothing)
{
    RunControl rc;
    EXPECT_EQ(rc.tick(true, false, 0), RunControl::Tick::Skip);
}

TEST(RunControl, GroupNumberIsClamped)
{
    RunControl rc;
    // The default group number is 40000. setGroupNumber clamps into 1..40000, so 0 becomes 1 and
    // 40001 becomes 40000.
    EXPECT_EQ(rc.groupNumber(), 40000);
    rc.setGroupNumber(0);
    EXPECT_EQ(rc.groupNumber(), 1);
    rc.setGroupNumber(40001);
    EXPECT_EQ(rc.groupNumber(), 40000);
}

TEST(RunControl, WatchdogCountsWholeSeconds)
{
    // Silence needs at least two whole seconds since the last frame: 101 against 100 is one second
    // and not silent, while 102 is. A time before the last frame reads as not silent.
    EXPECT_FALSE(RunControl::linkSilent(101, 100));
    EXPECT_TRUE(RunControl::linkSilent(102, 100));
    EXPECT_TRUE(RunControl::linkSilent(500, 100));
    EXPECT_FALSE(RunControl::linkSilent(90, 100));  // clock set back
}

TEST(SamplingRates, PeriodsAndTexts)
{
    for (const auto& r : kSamplingRates) {
        // The period rounds seconds to tenths and scales by 100. For example, 0.5 gives 5.5, which
        // truncates to 5, giving 500 ms.
        const int expected = static_cast<int>(r.seconds * 10 + 0.5) * 100;
        EXPECT_EQ(samplingPeriodMs(r.seconds), expected) << r.comboText;
        EXPECT_EQ(rateIndexForText(r.comboText), rateIndexForText(r.setupText)) << r.comboText;
    }
    EXPECT_EQ(samplingPeriodMs(0.1), 100);
    EXPECT_EQ(samplingPeriodMs(10), 10000);
    // 0.3 still gets a period although it has no table entry; its text has no index below.
    EXPECT_EQ(samplingPeriodMs(0.3), 300);
    EXPECT_EQ(rateIndexForText("0.5"), 2);
    EXPECT_EQ(rateIndexForText("10.0"), 9);
    EXPECT_EQ(rateIndexForText("0.3"), std::nullopt);
    EXPECT_EQ(rateIndexForText("abc"), std::nullopt);
    EXPECT_EQ(rateIndexForText("1x"), std::nullopt);
}

class RecordingCycleTest : public ::testing::Test {
protected:
    // UTC makes recordingCycle's local-time texts the same on every machine.
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

TEST_F(RecordingCycleTest, CycleTexts)
{
    struct Case {
        int group;
        double rate;
        const char* words;
        const char* clock;
    };
    const Case cases[] = {
        {40000, 0.5, "5 hour 33 minute 20 second", "5:33:20"},
        {3600, 10.0, "10 hour 0 minute 0 second", "10:0:0"},
        {1, 0.1, "0 hour 0 minute 0 second", "0:0:0"},
        {30, 0.1, "0 hour 0 minute 3 second", "0:0:3"},
        {40000, 10.0, "111 hour 6 minute 40 second", "111:6:40"},
    };
    for (const Case& c : cases) {
        // Cycle length is group times rate. For example, 40000 × 0.5 = 20000 s = 5 h 33 min 20 s;
        // 30 × 0.1 = 3 s; 1 × 0.1 rounds down to 0 whole seconds.
        const RecordingCycle rc = recordingCycle(c.group, c.rate, 0);
        EXPECT_EQ(rc.cycleWords, c.words) << c.group << " x " << c.rate;
        EXPECT_EQ(rc.cycleClock, c.clock) << c.group << " x " << c.rate;
    }
}

TEST_F(RecordingCycleTest, StartAndEndTimesWithoutLeadingZeros)
{
    // 2026-12-08 04:05:09 UTC
    const WallSeconds now = 1796702709;
    const RecordingCycle rc = recordingCycle(40000, 0.5, now);
    // The end is start plus 20000 s: 4:05:09 + 5:33:20 = 9:38:29. No field is zero-padded.
    EXPECT_EQ(rc.startTime, "2026-12-8,4:5:9");
    EXPECT_EQ(rc.endTime, "2026-12-8,9:38:29");
}

}  // namespace
}  // namespace slm
