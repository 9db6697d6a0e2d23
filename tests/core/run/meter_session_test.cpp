#include "core/run/meter_session.h"

#include "core/protocol/live_reading.h"
#include "core/protocol/meter_commands.h"
#include "core/protocol/meter_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace slm {
namespace {

using test::Bytes;
using test::concat;
using test::liveFrame;

// Records what the session tells its owner, as short strings in call order.
struct Recorder : MeterSessionListener {
    std::vector<Bytes> sent;
    std::vector<std::string> log;
    std::vector<std::size_t> appended;

    void sendToMeter(std::span<const std::uint8_t> bytes) override { sent.emplace_back(bytes.begin(), bytes.end()); }
    void linkAliveChanged(bool alive) override { log.push_back(alive ? "alive" : "dead"); }
    void readingsMissingChanged(bool missing) override { log.push_back(missing ? "no readings" : "readings"); }
    void holdNotice(const LiveReading&) override { log.push_back("hold"); }
    void runStarted(double) override { log.push_back("run"); }
    void runStopped(RunStop r) override { log.push_back("stopped:" + std::to_string(static_cast<int>(r))); }
    void sampleAppended(std::size_t i, SampleStatistics::Change) override { appended.push_back(i); }
    void downloadEnded(DownloadResult r) override { log.push_back("download:" + std::to_string(static_cast<int>(r))); }
    void keyFinished(int key, KeyStop s) override
    {
        log.push_back("key" + std::to_string(key) + ":" + std::to_string(static_cast<int>(s)));
    }

    bool logged(const std::string& entry) const
    {
        for (const auto& e : log)
            if (e == entry)
                return true;
        return false;
    }
};

std::string stopped(RunStop r)
{
    return "stopped:" + std::to_string(static_cast<int>(r));
}

std::string ended(DownloadResult r)
{
    return "download:" + std::to_string(static_cast<int>(r));
}

class MeterSessionTest : public ::testing::Test {
protected:
    void SetUp() override { test::useTimeZone("UTC"); }

    // A frame at 45.3 dBA (level bytes 04 53), fed at wall second `now`.
    void frame(WallSeconds now, const Bytes& tail = {}, std::uint8_t weighting = 0x1B)
    {
        const Bytes f = liveFrame(0x04, 0x53, weighting, tail);
        session.receive(f, now, now * 1000);
    }

    Recorder rec;
    MeterSession session{rec, 1000};
};

TEST_F(MeterSessionTest, RunRecordsTheLiveLevelWithThePcTime)
{
    EXPECT_FALSE(session.startRun(0.5));  // no data yet: the link is not alive
    frame(1796702709);
    EXPECT_TRUE(rec.logged("alive"));
    ASSERT_TRUE(session.startRun(0.5));
    session.samplingTick(1796702709300, 1796702709000);
    frame(1796702710, {}, 0x1C);
    session.samplingTick(1796702710999, 1796702710000);

    const SampleTable& t = session.realTimeTable();
    ASSERT_EQ(t.size(), 2u);
    // The time text keeps whole seconds; wallTime keeps the tick's milliseconds and offset.
    EXPECT_EQ(t[0], (Sample{45.3, "08-12-2026,04:05:09", "dBA", 0, 0.5, WallTime{1796702709300, 0}}));
    EXPECT_EQ(t[1].timeText, "08-12-2026,04:05:10");
    EXPECT_EQ(t[1].unit, "dBC");
    EXPECT_EQ(rec.appended, (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(session.runStatistics().average, 45.3);
    EXPECT_DOUBLE_EQ(session.runStatistics().sampleRate, 0.5);
}

TEST_F(MeterSessionTest, HoldNoticeStopsTheRunAndHoldSkipsTicks)
{
    frame(2000);
    ASSERT_TRUE(session.startRun(0.1));
    session.receive(Bytes{0xFF}, 2000, 2000000);
    EXPECT_TRUE(session.reading().hold);
    EXPECT_TRUE(rec.logged(stopped(RunStop::HoldNotice)));
    EXPECT_FALSE(session.running());

    // A run started while the meter still holds records nothing until a frame clears HOLD.
    ASSERT_TRUE(session.startRun(0.1));
    session.samplingTick(2000 * 1000, 2000000);
    EXPECT_TRUE(session.realTimeTable().empty());
    frame(2001);
    session.samplingTick(2001 * 1000, 2001000);
    EXPECT_EQ(session.realTimeTable().size(), 1u);
}

TEST_F(MeterSessionTest, HoldNeedNotEndTheRun)
{
    session.setHoldEndsRun(false);
    frame(2500);
    ASSERT_TRUE(session.startRun(0.1));
    session.receive(Bytes{0xFF}, 2500, 2500000);
    EXPECT_TRUE(session.running());
    session.samplingTick(2500 * 1000, 2500000);
    EXPECT_TRUE(session.realTimeTable().empty());
    frame(2501);
    session.samplingTick(2501 * 1000, 2501000);
    EXPECT_EQ(session.realTimeTable().size(), 1u);
}

TEST_F(MeterSessionTest, WatchdogStopsTheRunAfterTwoWholeSecondsOfSilence)
{
    frame(3000);
    ASSERT_TRUE(session.startRun(1));
    session.watchdogTick(3001, 3001000);
    EXPECT_TRUE(session.running());
    session.watchdogTick(3002, 3002000);
    EXPECT_FALSE(session.running());
    EXPECT_FALSE(session.linkAlive());
    EXPECT_EQ(rec.log, (std::vector<std::string>{"alive", "run", stopped(RunStop::LinkLost), "dead"}));
    session.samplingTick(3003 * 1000, 3003000);
    EXPECT_TRUE(session.realTimeTable().empty());
}

TEST_F(MeterSessionTest, SampleLimitEndsTheRun)
{
    frame(4000);
    session.runControl().setGroupNumber(3);
    ASSERT_TRUE(session.startRun(0.1));
    for (int i = 0; i < 5; ++i)
        session.samplingTick(4000 * 1000, 4000000);
    EXPECT_EQ(session.realTimeTable().size(), 3u);
    EXPECT_FALSE(session.running());
    EXPECT_TRUE(rec.logged(stopped(RunStop::LimitReached)));
}

TEST_F(MeterSessionTest, DiscardEmptiesTheTableAndResetsStatistics)
{
    frame(5000);
    ASSERT_TRUE(session.startRun(1));
    session.samplingTick(5000 * 1000, 5000000);
    session.stopRun();
    session.discardRealTimeData();
    EXPECT_TRUE(session.realTimeTable().empty());
    EXPECT_EQ(session.runStatistics().count, 0);
    EXPECT_TRUE(session.runStatistics().maxTime.empty());
}

// A recovered run must come back as if it had just been recorded: same table, same read-outs.
TEST_F(MeterSessionTest, RestoredTableGetsTheStatisticsItWasRecordedWith)
{
    const struct {
        std::uint8_t hi, lo, weighting;
    } levels[] = {{0x04, 0x53, 0x1B}, {0x06, 0x00, 0x1C}, {0x03, 0x01, 0x1B}, {0x06, 0x00, 0x1B}};
    session.receive(liveFrame(0x04, 0x53, 0x1B, {}), 6000, 6000000);
    ASSERT_TRUE(session.startRun(0.5));
    WallSeconds now = 6000;
    for (const auto& l : levels) {
        session.receive(liveFrame(l.hi, l.lo, l.weighting, {}), now, now * 1000);
        session.samplingTick(now * 1000, now * 1000);
        ++now;
    }
    session.stopRun();
    ASSERT_EQ(session.runStatistics().minValue, 30.1);
    ASSERT_EQ(session.runStatistics().maxUnit, "dBC");
    const SampleTable recorded = session.realTimeTable();
    const SampleStatistics recordedStats = session.runStatistics();
    session.discardRealTimeData();

    ASSERT_TRUE(session.restoreRealTimeData(recorded));
    EXPECT_EQ(session.realTimeTable(), recorded);
    EXPECT_EQ(session.runStatistics(), recordedStats);

    // Never under a run that is recording.
    ASSERT_TRUE(session.startRun(0.5));
    EXPECT_FALSE(session.restoreRealTimeData(SampleTable({recorded[0]})));
    EXPECT_EQ(session.realTimeTable(), recorded);
    EXPECT_EQ(session.runStatistics(), recordedStats);
}

TEST_F(MeterSessionTest, DownloadFillsTheLoggerTable)
{
    frame(6000);
    session.loggerTable().append(Sample{1, "x", "dBA", 0, 1});
    ASSERT_EQ(session.startDownload(0), MeterSession::DownloadStart::Started);
    EXPECT_TRUE(session.loggerTable().empty());
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], (Bytes{0x5A, 0xAC}));

    // The meter needs the request twice.
    session.poll(DownloadRequester::kResendMs);
    EXPECT_EQ(rec.sent.size(), 2u);

    // 01 23 comes before any group header; 0A 00 is not decimal.
    const Bytes dump{0x01, 0x23, 0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01, 0xAC, 0x02, 0x35, 0x0A, 0x00, 0x02, 0x36, 0xDD};
    const int size = static_cast<int>(dump.size()) + 98;
    session.receive(concat({{0xBB, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size & 0xFF)}, dump}), 6001, 300);
    EXPECT_TRUE(rec.logged(ended(DownloadResult::Complete)));
    ASSERT_EQ(session.loggerTable().size(), 2u);
    EXPECT_EQ(session.loggerTable()[1], (Sample{23.6, "08-12-2021,9:05:02", "dBA", 1, 1.0}));
    EXPECT_EQ(session.skippedReadings(), (SkippedReadings{1, 1}));
    EXPECT_FALSE(session.downloading());

    // No further requests after the header.
    session.poll(10000);
    EXPECT_EQ(rec.sent.size(), 2u);

    // The next download counts afresh.
    ASSERT_EQ(session.startDownload(20000), MeterSession::DownloadStart::Started);
    EXPECT_EQ(session.skippedReadings(), SkippedReadings{});
}

TEST_F(MeterSessionTest, DownloadEndings)
{
    struct Case {
        const char* name;
        void (*act)(MeterSession&);
        DownloadResult expected;
    };
    const Case cases[] = {
        {"empty logger", [](MeterSession& s) { s.receive(Bytes{0x12, 0xBB, 0x00, 0x64}, 7001, 100); }, DownloadResult::EmptyLogger},
        {"never answers", [](MeterSession& s) { s.poll(DownloadRequester::kGiveUpMs + 1); }, DownloadResult::NoAnswer},
        {"silence mid-download",
         [](MeterSession& s) {
             s.receive(Bytes{0xBB, 0x01, 0x00, 0xAA}, 7001, 100);
             s.watchdogTick(7003, 7003000);
         },
         DownloadResult::LinkSilent},
        {"time-out",
         [](MeterSession& s) {
             s.receive(Bytes{0xBB, 0x01, 0x00, 0xAA}, 7001, 100);
             s.poll(MeterSession::kDownloadTimeoutMs);
         },
         DownloadResult::TimedOut},
        {"link lost", [](MeterSession& s) { s.linkClosed(); }, DownloadResult::LinkSilent},
        {"cancelled", [](MeterSession& s) { s.cancelDownload(); }, DownloadResult::Cancelled},
    };
    for (const Case& c : cases) {
        Recorder r;
        MeterSession s(r, 7000);
        s.receive(liveFrame(0x04, 0x53), 7000, 0);
        ASSERT_EQ(s.startDownload(0), MeterSession::DownloadStart::Started) << c.name;
        c.act(s);
        EXPECT_EQ(std::count(r.log.begin(), r.log.end(), ended(c.expected)), 1) << c.name;
        EXPECT_FALSE(s.downloading()) << c.name;
        EXPECT_TRUE(s.loggerTable().empty()) << c.name;
        EXPECT_FALSE(s.nextPollDue().has_value()) << c.name;
    }
}

TEST_F(MeterSessionTest, DownloadIsRefusedDuringARunOrWithoutALink)
{
    EXPECT_EQ(session.startDownload(0), MeterSession::DownloadStart::RefusedNoLink);
    frame(8000);
    ASSERT_TRUE(session.startRun(1));
    EXPECT_EQ(session.startDownload(0), MeterSession::DownloadStart::RefusedRunning);
    EXPECT_TRUE(rec.sent.empty());
}

TEST_F(MeterSessionTest, KeyRepeatsUntilTheMeterShowsItsEffect)
{
    frame(9000, {0xA5, 0x02});  // FAST
    ASSERT_TRUE(session.pressKey(3, 0));
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], Bytes{0x77});
    ASSERT_TRUE(session.nextPollDue().has_value());
    session.poll(*session.nextPollDue());
    EXPECT_EQ(rec.sent.size(), 2u);
    session.receive(liveFrame(0x04, 0x53, 0x1B, {0xA5, 0x03}), 9001, 700);  // SLOW
    EXPECT_TRUE(rec.logged("key3:" + std::to_string(static_cast<int>(KeyStop::EffectShown))));
    EXPECT_FALSE(session.nextPollDue().has_value());
}

TEST_F(MeterSessionTest, ReopeningTheLinkEndsKeyRepetition)
{
    frame(9500, {0xA5, 0x02});
    ASSERT_TRUE(session.pressKey(3, 0));
    session.linkOpened();
    session.poll(10000);
    EXPECT_EQ(rec.sent.size(), 1u);  // the repetition of the old link sends no more
    EXPECT_TRUE(session.pressKey(3, 10000));
    EXPECT_EQ(rec.sent.size(), 2u);
}

TEST_F(MeterSessionTest, KeysNeedALiveLink)
{
    EXPECT_FALSE(session.pressKey(1, 0));
    frame(9600);
    session.linkClosed();
    EXPECT_FALSE(session.pressKey(1, 0));
    EXPECT_TRUE(rec.sent.empty());
}

// ---- only current readings are recorded

// Inert bytes that hold no frame: they keep the link alive and bring no reading.
const Bytes kNoise{0x12, 0x34, 0x56};

// Drives a session in steps of 100 ms of both clocks, one sampling tick per step; the wall
// clock's seconds begin 100 ms before the steady clock's. What the meter sends at each step
// is up to the test.
class FreshnessTest : public MeterSessionTest {
protected:
    SteadyMs steady = 0;
    WallSeconds wall() const { return 20000 + (steady + 100) / 1000; }
    void send(const Bytes& bytes) { session.receive(bytes, wall(), steady); }
    void sendFrame(std::uint8_t hi = 0x04, std::uint8_t lo = 0x53) { send(liveFrame(hi, lo)); }
    // Steps 100 ms: the watchdog when a whole second starts, then a sampling tick.
    void step()
    {
        steady += 100;
        if (steady % 1000 == 0)
            session.watchdogTick(wall(), steady);
        session.samplingTick(wall() * 1000, steady);
    }
    std::size_t recorded() const { return session.realTimeTable().size(); }
};

TEST_F(FreshnessTest, NothingIsRecordedBeforeTheFirstFrameOfALink)
{
    session.linkOpened();
    send(kNoise);
    ASSERT_TRUE(session.linkAlive());
    ASSERT_TRUE(session.startRun(0.1));
    for (int i = 0; i < 30; ++i) {
        send(kNoise);
        step();
    }
    EXPECT_EQ(recorded(), 0u);  // the initial 50.0 never becomes a sample
    EXPECT_TRUE(session.readingsMissing());
    EXPECT_TRUE(rec.logged("no readings"));
    EXPECT_EQ(session.staleTicks(), 30);

    sendFrame();
    EXPECT_FALSE(session.readingsMissing());
    step();
    ASSERT_EQ(recorded(), 1u);
    EXPECT_EQ(session.realTimeTable()[0].value, 45.3);

    // A new link: its own first frame is needed again.
    session.linkOpened();
    send(kNoise);
    step();
    step();
    EXPECT_EQ(recorded(), 1u);
    sendFrame();
    step();
    EXPECT_EQ(recorded(), 2u);
}

TEST_F(FreshnessTest, AMeterThatFallsSilentAddsNoSamplesOnceItsReadingIsStale)
{
    session.linkOpened();
    sendFrame();
    ASSERT_TRUE(session.startRun(0.1));
    for (int i = 0; i < 20; ++i) {
        sendFrame();
        step();
    }
    ASSERT_EQ(recorded(), 20u);
    // Silent from the last frame (steady 1900, wall second 20002): its reading is current for
    // 1000 ms (frames came every 100 ms), then the ticks record nothing until the watchdog
    // ends the run at steady 4000.
    while (session.running())
        step();
    EXPECT_EQ(steady, 4000);
    EXPECT_EQ(recorded(), 29u);
    EXPECT_EQ(session.staleTicks(), 10);
    EXPECT_TRUE(rec.logged(stopped(RunStop::LinkLost)));
}

TEST_F(FreshnessTest, BytesWithoutFramesKeepTheRunGoingButRecordNothing)
{
    session.linkOpened();
    sendFrame();
    ASSERT_TRUE(session.startRun(0.1));
    sendFrame();
    step();
    ASSERT_EQ(recorded(), 1u);
    // Frames whose level digits are not decimal carry no reading either.
    for (const Bytes& b : {kNoise, liveFrame(0x4A, 0x53)}) {
        for (int i = 0; i < 40; ++i) {
            send(b);
            step();
        }
        EXPECT_TRUE(session.running());
        EXPECT_TRUE(session.readingsMissing());
    }
    EXPECT_EQ(recorded(), 10u);  // only in the first second after the last good frame
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "no readings"), 1);
    sendFrame();
    EXPECT_FALSE(session.readingsMissing());
    EXPECT_TRUE(rec.logged("readings"));
}

// A healthy meter sends every 0.1 to 0.5 s; the 0.1 s sampling tick must never find its
// reading stale.
TEST_F(FreshnessTest, AMeterAtItsNormalRhythmLosesNoTick)
{
    struct Case {
        const char* name;
        std::vector<int> gaps;  // steps of 100 ms between frames, repeated
    };
    const Case cases[] = {
        {"every 0.1 s", {1}},
        {"every 0.5 s", {5}},
        {"uneven 0.1 to 0.5 s", {1, 5, 2, 4, 1, 3, 5, 1, 1, 2}},
        {"every second", {10}},
    };
    for (const Case& c : cases) {
        Recorder r;
        MeterSession s(r, 20000);
        SteadyMs t = 0;
        s.linkOpened();
        s.receive(liveFrame(0x04, 0x53), 20000, t);
        ASSERT_TRUE(s.startRun(0.1)) << c.name;
        std::size_t gap = 0;
        int untilFrame = c.gaps[0];
        for (int i = 0; i < 300; ++i) {
            t += 100;
            if (--untilFrame == 0) {
                s.receive(liveFrame(0x04, 0x53), 20000 + t / 1000, t);
                gap = (gap + 1) % c.gaps.size();
                untilFrame = c.gaps[gap];
            }
            if (t % 1000 == 0)
                s.watchdogTick(20000 + t / 1000, t);
            s.samplingTick((20000 + t / 1000) * 1000, t);
        }
        EXPECT_EQ(s.realTimeTable().size(), 300u) << c.name;
        EXPECT_EQ(s.staleTicks(), 0) << c.name;
        EXPECT_FALSE(r.logged("no readings")) << c.name;
    }
}

}  // namespace
}  // namespace slm
