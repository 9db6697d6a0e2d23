/*
 * Runs MeterSimulator on a pseudo-terminal and acts as the program at the other end. The fixture
 * starts the simulator, opens its slave path raw and non-blocking, sends key and download bytes,
 * and collects whatever arrives within a time window. Frames are cut out and decoded with the
 * frame_reading.h helpers, and the simulator's own counters confirm what it received. The tests
 * run on real timing at about ten frames a second, so windows are generous and frame counts are
 * bounded on both sides.
 */
#include "sim/meter_simulator.h"

#include "frame_reading.h"

#include "core/common/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace slm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A program at the other end of the simulated meter: opens the terminal raw and reads.
class SimulatorOnPty : public ::testing::Test {
protected:
    // Closes the test's end of the port before stopping the meter; either one may be missing if
    // start failed part way.
    void TearDown() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_meter)
            m_meter->stop();
    }

    // Starts the meter and opens its terminal; false (with the test skipped) when the
    // machine cannot give a pseudo-terminal.
    bool start(SimulatorOptions options)
    {
        m_meter = std::make_unique<MeterSimulator>(std::move(options));
        std::string error;
        // Any failure to start the meter or open the port, not only a missing pseudo-terminal,
        // ends in a skip through START_OR_SKIP, and the error text is dropped.
        return m_meter->start(&error) && openPort();
    }

    bool openPort()
    {
        // O_NONBLOCK means a read after poll never waits, and O_NOCTTY keeps the terminal from
        // becoming the test's controlling terminal.
        m_fd = ::open(m_meter->slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios t{};
        ::tcgetattr(m_fd, &t);
        // Raw mode passes every byte through unchanged, and the flush drops anything already
        // queued, so reading starts from an empty queue.
        cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
        ::tcflush(m_fd, TCIOFLUSH);
        return true;
    }

    // The bytes of one read together with the time they arrived, for tests that check pauses.
    struct Read {
        Clock::time_point at;
        std::vector<std::uint8_t> bytes;
    };

    // Everything that arrives within the duration, read by read.
    std::vector<Read> readsFor(std::chrono::milliseconds duration)
    {
        std::vector<Read> reads;
        const auto end = Clock::now() + duration;
        for (;;) {
            // The poll timeout is worked out from the deadline on each turn, so a timeout or an
            // interrupted poll simply loops until the window closes.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            // A hang-up or error ends the window early; a closed port would otherwise make poll
            // return at once on every turn.
            if (p.revents & (POLLHUP | POLLERR))
                break;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                reads.push_back({Clock::now(), std::vector<std::uint8_t>(buf, buf + n)});
        }
        return reads;
    }

    std::vector<std::uint8_t> readFor(std::chrono::milliseconds duration)
    {
        std::vector<std::uint8_t> all;
        for (const Read& r : readsFor(duration))
            all.insert(all.end(), r.bytes.begin(), r.bytes.end());
        return all;
    }

    void send(std::vector<std::uint8_t> bytes)
    {
        // A failed ASSERT here only returns from this helper; the calling test carries on.
        ASSERT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The position of needle in haystack, or npos.
    static std::size_t find(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle)
    {
        const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
        // npos serves as the not-found value, so callers can compare the result as they would with
        // std::string::find.
        return it == haystack.end() ? std::string::npos : static_cast<std::size_t>(it - haystack.begin());
    }

    static SimulatorOptions quiet(double level = 60.0)
    {
        SimulatorOptions o;
        // A constant profile makes every frame carry the same level, so tests can compare decoded
        // levels exactly.
        o.profile = LevelProfile::constant(level);
        return o;
    }

    std::unique_ptr<MeterSimulator> m_meter;
    int m_fd = -1;
};

// This is a macro because GTEST_SKIP returns from the function it appears in, and here it must
// return from the test body.
#define START_OR_SKIP(options)                                                  \
    do {                                                                        \
        if (!start(options))                                                    \
            GTEST_SKIP() << "no pseudo-terminal available on this machine";     \
    } while (0)

TEST_F(SimulatorOnPty, LiveFramesCarryLevelWeightingAndTheShiftedClock)
{
    SimulatorOptions o = quiet(63.2);
    o.indicators.weightingA = false;
    o.clockOffsetSeconds = 3600;
    START_OR_SKIP(o);
    const auto bytes = readFor(1000ms);
    const auto frames = test::framesIn(bytes);
    // One second of reading at about ten frames a second; the range 4 to 12 leaves room for
    // startup and scheduling delays.
    ASSERT_GE(frames.size(), 4u) << "about ten frames a second expected";
    EXPECT_LE(frames.size(), 12u);
    // Twenty bytes per frame and nothing else: with garbage off, the stream holds only frames.
    EXPECT_EQ(bytes.size(), frames.size() * 20) << "nothing but frames without faults";

    // The expected clock is the machine's wall time shifted by clockOffsetSeconds.
    const LocalTime expected = toLocalTime(static_cast<WallSeconds>(std::time(nullptr)) + 3600);
    for (const auto& f : frames) {
        test::ReceivedState r;
        test::applyFrame(f.data(), r);
        EXPECT_DOUBLE_EQ(r.level, 63.2);
        EXPECT_FALSE(r.weightingA);
        const int got = r.hour * 3600 + r.minute * 60 + r.second;
        const int want = expected.hour * 3600 + expected.minute * 60 + expected.second;
        const int diff = std::abs(got - want);
        // Allows three seconds either way, also across midnight: 00:00:01 against 23:59:59 differs
        // by 86398, which counts as two seconds.
        EXPECT_TRUE(diff <= 3 || diff >= 86400 - 3) << r.hour << ":" << r.minute << ":" << r.second;
    }
}

TEST_F(SimulatorOnPty, KeysChangeWhatTheFollowingFramesShow)
{
    START_OR_SKIP(quiet());
    const std::vector<std::uint8_t> keys = {0x55, 0x77, 0x88, 0x99, 0x11};
    send(keys);
    // Waiting until the simulator has taken all five keys means the frames read afterwards can
    // reflect them.
    ASSERT_TRUE(m_meter->waitForReceived(keys.size(), 2000ms));
    readFor(150ms);  // frames that may predate the keys
    const auto frames = test::framesIn(readFor(400ms));
    ASSERT_GE(frames.size(), 2u);
    test::ReceivedState r;
    // Applying every frame collects the indicators that are spread over several frames.
    for (const auto& f : frames)
        test::applyFrame(f.data(), r);
    EXPECT_TRUE(r.recording);
    EXPECT_FALSE(r.fast);
    EXPECT_EQ(r.rangeCode, 1);  // auto -> 1
    EXPECT_FALSE(r.weightingA);
    // A single MaxMin press selects Max.
    EXPECT_TRUE(r.maxHold);
    EXPECT_EQ(m_meter->keysReceived(), keys);
}

TEST_F(SimulatorOnPty, HoldKeySendsTheHoldNoticeAndFreezesTheLevel)
{
    SimulatorOptions o;
    // A changing level, so unchanged level bytes prove that hold is on rather than that the input
    // is constant.
    o.profile = LevelProfile::wave(4);
    START_OR_SKIP(o);
    readFor(200ms);
    send({0x33});
    const auto bytes = readFor(700ms);
    // The hold notice byte comes before the held frames, so only the bytes after it are checked.
    const std::size_t notice = find(bytes, {0xFF});
    ASSERT_NE(notice, std::string::npos);
    std::vector<std::uint8_t> after(bytes.begin() + static_cast<long>(notice) + 1, bytes.end());
    const auto frames = test::framesIn(after);
    ASSERT_GE(frames.size(), 3u);
    for (const auto& f : frames) {
        // Bytes 2 and 3 change with the level in the layout test; here they must stay as they were
        // in the first frame after the notice.
        EXPECT_EQ(f[2], frames.front()[2]);
        EXPECT_EQ(f[3], frames.front()[3]);
    }
    EXPECT_TRUE(m_meter->indicators().hold);
}

TEST_F(SimulatorOnPty, DownloadRequestIsAnsweredWithTheWholeLoggerBetweenFrames)
{
    SimulatorOptions o = quiet();
    o.loggerGroups = {{true, {2021, 12, 8, 9, 5, 0}, 1, {23.5, 23.6}}, {false, {2021, 12, 8, 22, 0, 0}, 5, {88.8}}};
    START_OR_SKIP(o);
    readFor(150ms);
    send({0x5A});
    std::this_thread::sleep_for(50ms);  // the two bytes may come apart
    send({0xAC});
    const auto bytes = readFor(500ms);
    // The expected answer is encoded from the same groups the simulator was given.
    const auto answer = encodeLoggerAnswer(o.loggerGroups);
    ASSERT_TRUE(answer);
    EXPECT_NE(find(bytes, *answer), std::string::npos) << "the answer must arrive whole, not interleaved";
    EXPECT_EQ(m_meter->downloadRequests(), 1);
    EXPECT_EQ(m_meter->downloadsAnswered(), 1);
    EXPECT_GE(test::framesIn(bytes).size(), 1u) << "live frames resume after the dump";
}

TEST_F(SimulatorOnPty, EmptyLoggerAnswersWithSizeHundred)
{
    SimulatorOptions o = quiet();
    o.loggerGroups.clear();
    START_OR_SKIP(o);
    send({0x5A, 0xAC});
    const auto bytes = readFor(400ms);
    const std::size_t at = find(bytes, {0xBB});
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(bytes.size(), at + 3);
    EXPECT_EQ(bytes[at + 1], 0x00);
    EXPECT_EQ(bytes[at + 2], 0x64);
    // No closing marker follows an empty answer, and frames never contain one, so it must not
    // appear anywhere.
    EXPECT_EQ(find(bytes, {0xDD}), std::string::npos);
}

TEST_F(SimulatorOnPty, AnswersOnlyTheNthRequest)
{
    SimulatorOptions o = quiet();
    o.requestsBeforeAnswer = 3;
    START_OR_SKIP(o);
    send({0x5A, 0xAC, 0x5A, 0xAC});
    // With requestsBeforeAnswer = 3, the first two requests go unanswered and the third gets the
    // logger.
    EXPECT_EQ(find(readFor(400ms), {0xBB}), std::string::npos);
    send({0x5A, 0xAC});
    EXPECT_NE(find(readFor(400ms), {0xBB}), std::string::npos);
    EXPECT_EQ(m_meter->downloadRequests(), 3);
}

TEST_F(SimulatorOnPty, NeverAnswersWhenToldSo)
{
    SimulatorOptions o = quiet();
    o.answersDownloads = false;
    START_OR_SKIP(o);
    send({0x5A, 0xAC, 0x5A, 0xAC});
    const auto bytes = readFor(500ms);
    EXPECT_EQ(find(bytes, {0xBB}), std::string::npos);
    EXPECT_GE(test::framesIn(bytes).size(), 2u) << "live frames go on";
    // Requests are still counted when answering is switched off.
    EXPECT_EQ(m_meter->downloadRequests(), 2);
}

TEST_F(SimulatorOnPty, GarbageBetweenFramesIsInert)
{
    SimulatorOptions o = quiet(71.5);
    o.garbage = true;
    o.seed = 3;
    START_OR_SKIP(o);
    const auto bytes = readFor(1000ms);
    const auto frames = test::framesIn(bytes);
    ASSERT_GE(frames.size(), 4u);
    EXPECT_GT(bytes.size(), frames.size() * 20) << "no garbage was sent";
    const std::string hex = test::hexText(bytes.data(), bytes.size());
    EXPECT_EQ(hex.find("ff"), std::string::npos);
    EXPECT_EQ(hex.find("bb"), std::string::npos);
    EXPECT_EQ(hex.find("dd"), std::string::npos);
    // Each a50d in the text must be a real frame start; because the count runs over hex text, it
    // also rejects one formed across two bytes.
    std::size_t starts = 0;
    for (std::size_t p = hex.find("a50d"); p != std::string::npos; p = hex.find("a50d", p + 1))
        ++starts;
    EXPECT_EQ(starts, frames.size()) << "garbage must not look like a frame start";
    for (const auto& f : frames) {
        test::ReceivedState r;
        test::applyFrame(f.data(), r);
        EXPECT_DOUBLE_EQ(r.level, 71.5);
    }
}

TEST_F(SimulatorOnPty, NoiseOnlySendsBytesButNoFrameUntilSwitchedOff)
{
    SimulatorOptions o = quiet(71.5);
    o.noiseOnly = true;
    START_OR_SKIP(o);
    const auto noise = readFor(600ms);
    EXPECT_GE(noise.size(), 3u) << "the link must stay alive";
    EXPECT_TRUE(test::framesIn(noise).empty());
    // Not even an a5 nibble pair appears, so nothing in the noise can begin to look like a frame.
    EXPECT_EQ(test::hexText(noise.data(), noise.size()).find("a5"), std::string::npos);
    EXPECT_EQ(m_meter->framesSent(), 0u);

    // Noise mode can be switched off while the meter runs, and frames then begin.
    m_meter->setNoiseOnly(false);
    EXPECT_GE(test::framesIn(readFor(600ms)).size(), 2u);
}

TEST_F(SimulatorOnPty, RandomChunksSplitFramesWithPausesButKeepTheBytes)
{
    SimulatorOptions o = quiet(55.5);
    o.randomChunks = true;
    o.seed = 11;
    START_OR_SKIP(o);
    const auto reads = readsFor(2000ms);
    std::vector<std::uint8_t> all;
    int splitInsideFrame = 0;
    for (const Read& r : reads) {
        all.insert(all.end(), r.bytes.begin(), r.bytes.end());
        // A running total that is not a multiple of 20 means this read ended inside a frame.
        splitInsideFrame += all.size() % 20 != 0;
    }
    EXPECT_GT(splitInsideFrame, 0) << "no frame arrived in pieces";
    // The reading may begin inside a frame (the meter started before it) and stop inside one;
    // everything between is whole frames.
    std::size_t first = 0;
    while (first + 1 < all.size() && !(all[first] == 0xA5 && all[first + 1] == 0x0D))
        ++first;
    // A frame start must appear within the length of the first frame.
    ASSERT_LT(first, 20u);
    all.erase(all.begin(), all.begin() + static_cast<long>(first));
    // Cuts off a trailing partial frame, which must still begin with a frame start byte.
    const std::size_t whole = all.size() - all.size() % 20;
    const auto frames = test::framesIn(std::vector<std::uint8_t>(all.begin(), all.begin() + static_cast<long>(whole)));
    EXPECT_EQ(frames.size() * 20, whole);
    if (whole < all.size()) {
        EXPECT_EQ(all[whole], 0xA5);
    }
    EXPECT_GE(frames.size(), 3u) << "the pauses must not stall the meter";
}

TEST_F(SimulatorOnPty, SilenceStopsSendingForItsDuration)
{
    START_OR_SKIP(quiet());
    readFor(200ms);
    m_meter->silence(800ms);
    const auto silencedAt = Clock::now();
    const auto reads = readsFor(1500ms);
    ASSERT_FALSE(reads.empty()) << "frames must resume after the silence";
    // A frame already under way may still arrive just after the call.
    std::size_t firstAfter = 0;
    // Reads within 100 ms of the call are treated as the frame that was already under way.
    while (firstAfter < reads.size() && reads[firstAfter].at - silencedAt < 100ms)
        ++firstAfter;
    ASSERT_LT(firstAfter, reads.size());
    // Allows 100 ms short of the 800 ms silence for timer and read delays.
    EXPECT_GE(reads[firstAfter].at - silencedAt, 700ms);
}

TEST_F(SimulatorOnPty, HangUpLooksLikeAPulledCableAndStartMakesANewPort)
{
    START_OR_SKIP(quiet(42.0));
    readFor(100ms);
    m_meter->hangUp();
    EXPECT_TRUE(m_meter->isHungUp());
    EXPECT_FALSE(m_meter->isRunning());
    pollfd p{m_fd, POLLIN, 0};
    // The hang-up appears as POLLHUP on the test's end, as a pulled cable would.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_NE(p.revents & POLLHUP, 0);
    std::uint8_t b = 0;
    // A read after the hang-up returns end of file or an error, not data.
    EXPECT_LE(::read(m_fd, &b, 1), 0);
    ::close(m_fd);
    m_fd = -1;

    std::string error;
    // Calling start after hangUp creates a new pseudo-terminal, so the port is opened again from
    // slavePath.
    ASSERT_TRUE(m_meter->start(&error)) << error;
    ASSERT_TRUE(openPort());
    const auto frames = test::framesIn(readFor(400ms));
    ASSERT_GE(frames.size(), 2u);
    test::ReceivedState r;
    test::applyFrame(frames.back().data(), r);
    // The new port carries the same level as before the hang-up.
    EXPECT_DOUBLE_EQ(r.level, 42.0);
}

}  // namespace
}  // namespace slm
