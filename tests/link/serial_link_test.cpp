/*
 * Tests SerialLink, which reads a device on a reader thread and hands the owner byte chunks
 * through chunkReceived and a hang-up through linkLost. Most tests run it on the slave side of a
 * pseudo-terminal while the test plays the device on the master; one runs it against the meter
 * simulator. The fixture collects every chunk and loss in order, and received() joins the chunks
 * for comparison. The cases cover chunk sizes, concurrent writes, hang-up and reopening, exclusive
 * use, prompt close and a missing device.
 */
#include "link/serial_link.h"

#include "link_test_support.h"
#include "sim/meter_simulator.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <poll.h>

namespace slm {
namespace {

using namespace std::chrono_literals;

// A link on the slave side of a pseudo-terminal; the test plays the meter on the master.
class SerialLinkOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pty.ok())
            GTEST_SKIP() << "no pseudo-terminal available on this machine";
        // Chunks are kept apart so tests can check each chunk's size as well as the whole stream.
        QObject::connect(&m_link, &SerialLink::chunkReceived, [this](const QByteArray& b) { m_chunks.push_back(b); });
        QObject::connect(&m_link, &SerialLink::linkLost, [this](const QString& r) { m_losses.push_back(r); });
    }

    QByteArray received() const
    {
        QByteArray all;
        for (const QByteArray& c : m_chunks)
            all += c;
        return all;
    }

    void writeMaster(const QByteArray& bytes) { ASSERT_EQ(::write(m_pty.master(), bytes.constData(), bytes.size()), bytes.size()); }

    test::PtyPair m_pty;
    SerialLink m_link;
    std::vector<QByteArray> m_chunks;
    std::vector<QString> m_losses;
};

TEST_F(SerialLinkOnPty, DeliversChunksOfAtMostTwentyBytesAndLosesNothing)
{
    ASSERT_TRUE(m_link.open(m_pty.slave())) << m_link.errorString().toStdString();
    QByteArray sent;
    // Eight distinct 20-byte frames holding bytes 0 to 159, each followed by a 30 ms pause.
    for (int i = 0; i < 8; ++i) {
        QByteArray frame(20, '\0');
        for (int j = 0; j < 20; ++j)
            frame[j] = static_cast<char>(i * 20 + j);
        writeMaster(frame);
        sent += frame;
        std::this_thread::sleep_for(30ms);
    }
    // The burst and "end" follow with no pause: 60 bytes that must be split into chunks of at most
    // 20 bytes.
    const QByteArray burst(57, 'x');
    writeMaster(burst);
    writeMaster("end");
    sent += burst + "end";

    ASSERT_TRUE(test::waitUntil([&] { return received().size() >= sent.size(); }, 3s));
    EXPECT_EQ(received(), sent);
    for (const QByteArray& c : m_chunks) {
        EXPECT_GE(c.size(), 1);
        EXPECT_LE(c.size(), 20);
    }
    // Frames written one by one with pauses arrive whole.
    ASSERT_GE(m_chunks.size(), 8u);
    // The first frame was alone on the line, so the first chunk must be exactly that frame.
    EXPECT_EQ(m_chunks[0], sent.left(20));
    EXPECT_TRUE(m_losses.empty());
}

TEST_F(SerialLinkOnPty, WritesFromTwoThreadsArriveUncorrupted)
{
    ASSERT_TRUE(m_link.open(m_pty.slave())) << m_link.errorString().toStdString();
    constexpr int kMessages = 40;
    constexpr int kSize = 700;  // large enough for the terminal to take partial writes
    const QByteArray a(kSize, 'a');
    const QByteArray b(kSize, 'b');
    std::atomic<int> failures{0};
    // Each call must report the whole message as written; any shorter count is a failure.
    auto writer = [&](const QByteArray& msg) {
        for (int i = 0; i < kMessages; ++i) {
            if (m_link.write(msg) != msg.size())
                ++failures;
        }
    };
    std::thread ta(writer, a);
    std::thread tb(writer, b);

    QByteArray got;
    // Reads the expected 56000 bytes (2 × 40 × 700). A 3 s poll timeout or a failed read ends the
    // loop early, and the size assertion below then fails.
    while (got.size() < 2 * kMessages * kSize) {
        pollfd p{m_pty.master(), POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0)
            break;
        char buf[512];
        const ssize_t n = ::read(m_pty.master(), buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<int>(n));
        std::this_thread::sleep_for(1ms);  // a slow reader makes the writers wait
    }
    ta.join();
    tb.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(got.size(), 2 * kMessages * kSize);
    int as = 0;
    int bs = 0;
    // Cuts the stream at 700-byte boundaries. A block is all 'a' or all 'b' only if no write was
    // interleaved with the other thread's, which gives 40 of each.
    for (int i = 0; i < got.size(); i += kSize) {
        const QByteArray block = got.mid(i, kSize);
        as += block == a;
        bs += block == b;
    }
    EXPECT_EQ(as, kMessages);
    EXPECT_EQ(bs, kMessages);
}

TEST_F(SerialLinkOnPty, HangUpIsReportedOnceAndLeavesNothingSpinning)
{
    ASSERT_TRUE(m_link.open(m_pty.slave())) << m_link.errorString().toStdString();
    writeMaster("last words");
    ASSERT_TRUE(test::waitUntil([&] { return received() == "last words"; }, 2s));
    // Closing both ends of the pair is how the device goes away.
    m_pty.closeSlave();
    m_pty.closeMaster();
    ASSERT_TRUE(test::waitUntil([&] { return !m_losses.empty(); }, 2s));
    EXPECT_FALSE(m_link.isOpen());
    EXPECT_TRUE(m_losses.front().contains(m_pty.slave())) << m_losses.front().toStdString();

    // Less than 100 ms of CPU over 500 ms of event processing shows that nothing keeps working on
    // the dead device.
    const long cpuBefore = test::processCpuMs();
    test::runEventsFor(500ms);
    const long cpuUsed = test::processCpuMs() - cpuBefore;
    EXPECT_LT(cpuUsed, 100) << "something keeps running after the loss";
    EXPECT_EQ(m_losses.size(), 1u);

    m_link.close();  // after a loss, closing is harmless and reports nothing
    test::runEventsFor(50ms);
    EXPECT_EQ(m_losses.size(), 1u);
    // With no open port, write returns -1.
    EXPECT_EQ(m_link.write("x"), -1);
}

TEST_F(SerialLinkOnPty, OpensAgainAfterALoss)
{
    ASSERT_TRUE(m_link.open(m_pty.slave()));
    m_pty.closeSlave();
    m_pty.closeMaster();
    ASSERT_TRUE(test::waitUntil([&] { return !m_losses.empty(); }, 2s));

    test::PtyPair replugged;
    ASSERT_TRUE(replugged.ok());
    // The same object opens a fresh pair after the loss, with no reset needed.
    ASSERT_TRUE(m_link.open(replugged.slave())) << m_link.errorString().toStdString();
    EXPECT_TRUE(m_link.isOpen());
    ASSERT_EQ(::write(replugged.master(), "hello", 5), 5);
    ASSERT_TRUE(test::waitUntil([&] { return received() == "hello"; }, 2s));
    EXPECT_EQ(m_link.write("ok"), 2);
    char buf[4] = {};
    pollfd p{replugged.master(), POLLIN, 0};
    // The poll comes first, so a missing reply fails after 1 s instead of blocking the read.
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    EXPECT_EQ(::read(replugged.master(), buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    // The new session adds no loss; the count still holds only the first hang-up.
    EXPECT_EQ(m_losses.size(), 1u);
}

TEST_F(SerialLinkOnPty, SecondLinkOnTheSamePortIsRefusedAsInUse)
{
    ASSERT_TRUE(m_link.open(m_pty.slave()));
    SerialLink other;
    // Refused while the first link holds the port, with a message that names the cause.
    EXPECT_FALSE(other.open(m_pty.slave()));
    EXPECT_FALSE(other.isOpen());
    EXPECT_TRUE(other.errorString().contains("in use by another program")) << other.errorString().toStdString();
}

TEST_F(SerialLinkOnPty, CloseIsPromptIdempotentAndDropsWhatWasStillQueued)
{
    ASSERT_TRUE(m_link.open(m_pty.slave()));
    writeMaster(QByteArray(20, 'q'));
    // Give the reader time to read and queue the chunk, but do not deliver it yet.
    std::this_thread::sleep_for(100ms);
    QElapsedTimer timer;
    timer.start();
    // close must not wait for the owner to take the queued 20-byte chunk; the chunk is dropped,
    // and a second close does nothing.
    m_link.close();
    EXPECT_LT(timer.elapsed(), 500);
    m_link.close();
    EXPECT_FALSE(m_link.isOpen());
    test::runEventsFor(100ms);
    EXPECT_TRUE(m_chunks.empty()) << "a chunk of the closed link was delivered";
    EXPECT_TRUE(m_losses.empty());
}

TEST_F(SerialLinkOnPty, CloseDuringAPartialChunkIsPrompt)
{
    ASSERT_TRUE(m_link.open(m_pty.slave()));
    QElapsedTimer timer;
    timer.start();
    // Bytes trickling in keep the reader collecting a chunk.
    for (int i = 0; i < 5; ++i) {
        writeMaster("z");
        std::this_thread::sleep_for(20ms);
    }
    timer.restart();
    // Closing while the reader holds only part of a chunk must still return within 500 ms.
    m_link.close();
    EXPECT_LT(timer.elapsed(), 500);
}

TEST(SerialLinkErrors, MissingDeviceNamesItAndWriteFails)
{
    SerialLink link;
    // A path that does not exist fails with a message naming both the path and the reason.
    EXPECT_FALSE(link.open("/dev/ttyNoSuchMeter7"));
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.errorString().contains("/dev/ttyNoSuchMeter7"));
    EXPECT_TRUE(link.errorString().contains("does not exist"));
    EXPECT_EQ(link.write("x"), -1);
}

// The link against the simulated meter: frames arrive in chunks, keys reach the meter.
TEST(SerialLinkWithSimulator, ReceivesFramesAndDeliversKeys)
{
    SimulatorOptions options;
    // A constant level, so every frame carries the same reading.
    options.profile = LevelProfile::constant(63.2);
    MeterSimulator meter(options);
    std::string error;
    if (!meter.start(&error))
        GTEST_SKIP() << "no pseudo-terminal: " << error;

    SerialLink link;
    QByteArray got;
    int chunks = 0;
    QObject::connect(&link, &SerialLink::chunkReceived, [&](const QByteArray& b) {
        got += b;
        ++chunks;
    });
    ASSERT_TRUE(link.open(QString::fromStdString(meter.slavePath()))) << link.errorString().toStdString();
    // 60 bytes at up to 20 per chunk need at least three chunks, which the chunk check below
    // relies on.
    ASSERT_TRUE(test::waitUntil([&] { return got.size() >= 60; }, 3s));
    // Finds the first place where this two-byte sequence occurs; the next assertion checks the two
    // bytes after it.
    const int start = got.indexOf(QByteArray("\xA5\x0D", 2));
    ASSERT_GE(start, 0);
    EXPECT_EQ(got.mid(start + 2, 2), QByteArray("\x06\x32", 2));  // 63.2 dB
    EXPECT_GE(chunks, 3);

    // Two key bytes written through the link reach the simulator in order, and after them the
    // simulator's recording indicator is set.
    EXPECT_EQ(link.write(QByteArray("\x55\x99", 2)), 2);
    ASSERT_TRUE(meter.waitForReceived(2, 2000ms));
    EXPECT_EQ(meter.keysReceived(), (std::vector<std::uint8_t>{0x55, 0x99}));
    EXPECT_TRUE(meter.indicators().recording);

    // A hang-up on the simulator's side closes the link by itself.
    meter.hangUp();
    ASSERT_TRUE(test::waitUntil([&] { return !link.isOpen(); }, 2s));
}

}  // namespace
}  // namespace slm
