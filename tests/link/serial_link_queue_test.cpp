// The bound of the queue between SerialLink's reader thread and its owner thread.
#include "link/serial_link.h"

#include "link_test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>

namespace slm {
namespace {

using namespace std::chrono_literals;

// Byte i holds i mod 251, so byte 300 holds 49; the values run through a cycle, so equality and
// suffix checks catch bytes that are missing or misplaced.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

class SerialLinkQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pty.ok())
            GTEST_SKIP() << "no pseudo-terminal available on this machine";
        // Called once per delivered chunk; with m_slowOwner set, each delivery costs at least 1
        // ms, so the owner falls behind a fast writer.
        QObject::connect(&m_link, &SerialLink::chunkReceived, [this](const QByteArray& b) {
            m_received += b;
            if (m_slowOwner)
                std::this_thread::sleep_for(1ms);
        });
        QObject::connect(&m_link, &SerialLink::linkLost, [this](const QString& r) { m_losses.push_back(r); });
    }

    void TearDown() override
    {
        // The flag is raised before the join, so a writer still waiting for room leaves its loop
        // within one 50 ms poll; the link is closed only after the writer has stopped.
        m_stopWriter = true;
        if (m_writer.joinable())
            m_writer.join();
        m_link.close();
    }

    void open(SerialLink::QueueLimits limits)
    {
        m_link.setQueueLimits(limits);
        ASSERT_TRUE(m_link.open(m_pty.slave())) << m_link.errorString().toStdString();
    }

    // Writes on a thread of its own: the terminal fills up while the link holds back.
    void writeInBackground(const QByteArray& bytes)
    {
        // The master is made non-blocking, so a full terminal returns EAGAIN instead of blocking
        // and the loop can see m_stopWriter; the flag stays set on the master for the rest of the
        // test.
        const int fd = m_pty.master();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // bytes is captured by value, so the thread keeps its own buffer however long the caller's
        // lives.
        m_writer = std::thread([this, fd, bytes] {
            qsizetype done = 0;
            while (done < bytes.size() && !m_stopWriter) {
                const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
                if (n > 0) {
                    done += n;
                    continue;
                }
                // Any error other than EAGAIN or EINTR ends the thread and leaves the rest
                // unwritten.
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return;
                // Waits up to 50 ms for room, then retries and checks the stop flag again.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        });
    }

    // Waits without running the event loop: the owner thread stays stalled.
    static bool waitStalled(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // Sleeps on the test thread without processing events, so nothing waiting for the owner
        // thread is delivered meanwhile.
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    test::PtyPair m_pty;
    SerialLink m_link;
    std::thread m_writer;
    std::atomic<bool> m_stopWriter{false};
    QByteArray m_received;
    std::vector<QString> m_losses;
    bool m_slowOwner = false;
};

TEST_F(SerialLinkQueue, AnOwnerSlowerThanTheDeviceLosesNothing)
{
    // Only four chunks fit in the queue, yet nothing may be dropped. 6000 bytes at most 20 per
    // chunk make at least 300 deliveries, at least 300 ms of owner delay, and all must arrive in
    // order.
    open({4, 10000});
    m_slowOwner = true;
    const QByteArray sent = pattern(6000);
    writeInBackground(sent);
    ASSERT_TRUE(test::waitUntil([&] { return m_received.size() >= sent.size(); }, 20s)) << m_received.size();
    EXPECT_EQ(m_received, sent);
    EXPECT_EQ(m_link.droppedBytes(), 0u);
    EXPECT_TRUE(m_losses.empty());
}

TEST_F(SerialLinkQueue, AStalledOwnerGetsTheNewestChunksAndTheRestIsCountedAsDropped)
{
    open({8, 100});
    const QByteArray sent = pattern(4000);
    writeInBackground(sent);
    // After the join every byte has been handed to the terminal. The queue holds 8 chunks of at
    // most 20 bytes, 160 bytes in all, so the wait that follows ends once at most 160 of the 4000
    // bytes are left undropped.
    m_writer.join();
    // The owner thread runs no event loop meanwhile: it is stalled.
    ASSERT_TRUE(waitStalled([&] { return m_link.droppedBytes() + 8 * 20 >= static_cast<std::uint64_t>(sent.size()); }, 5s))
        << m_link.droppedBytes();
    std::this_thread::sleep_for(100ms);  // the last bytes reach the queue
    test::runEventsFor(50ms);
    ASSERT_FALSE(m_received.isEmpty());
    EXPECT_LE(m_received.size(), 8 * 20);
    // Every byte is either delivered or counted. For example, 3840 dropped leaves 160 received,
    // and endsWith shows these are bytes 3840 to 3999: the older chunks were the ones dropped.
    EXPECT_EQ(m_received.size() + static_cast<qsizetype>(m_link.droppedBytes()), sent.size());
    EXPECT_TRUE(sent.endsWith(m_received)) << "the chunks kept are not the newest";

    // Back in business: nothing more is dropped.
    const std::uint64_t dropped = m_link.droppedBytes();
    m_received.clear();
    const QByteArray more = pattern(1000);
    // The master is still non-blocking from writeInBackground, and the assertion needs the whole
    // 1000 bytes taken in one call; with events running, they must arrive unchanged and add
    // nothing to the drop count.
    ASSERT_EQ(::write(m_pty.master(), more.constData(), static_cast<size_t>(more.size())), more.size());
    ASSERT_TRUE(test::waitUntil([&] { return m_received.size() >= more.size(); }, 5s));
    EXPECT_EQ(m_received, more);
    EXPECT_EQ(m_link.droppedBytes(), dropped);
}

TEST_F(SerialLinkQueue, AHangUpWhileTheQueueIsFullIsReportedAtOnceAfterWhatWasQueued)
{
    // 400 bytes are far more than 4 chunks of 20 can hold, and no event loop runs, so the queue
    // stays full.
    open({4, 60000});
    const QByteArray sent = pattern(400);
    ASSERT_EQ(::write(m_pty.master(), sent.constData(), static_cast<size_t>(sent.size())), sent.size());
    std::this_thread::sleep_for(200ms);  // the queue is full and the reader waits for room
    QElapsedTimer timer;
    timer.start();
    // Closing both ends of the pair hangs up the slave that the link holds.
    m_pty.closeSlave();
    m_pty.closeMaster();
    // Still stalled: the reader closes the port on its own.
    EXPECT_TRUE(waitStalled([&] { return !m_link.isOpen(); }, 3s)) << "the hang-up waited for the owner thread";
    EXPECT_LT(timer.elapsed(), 3000);
    // The loss is reported exactly once. The queued chunks, at least 4 × 20 = 80 bytes, still
    // arrive, and they are the start of what was sent.
    ASSERT_TRUE(test::waitUntil([&] { return !m_losses.empty(); }, 5s));
    EXPECT_EQ(m_losses.size(), 1u);
    EXPECT_GE(m_received.size(), 4 * 20);
    EXPECT_TRUE(sent.startsWith(m_received));
}

TEST_F(SerialLinkQueue, CloseWhileTheQueueIsFullIsPromptAndSilent)
{
    open({2, 60000});
    const QByteArray sent = pattern(300);
    ASSERT_EQ(::write(m_pty.master(), sent.constData(), static_cast<size_t>(sent.size())), sent.size());
    std::this_thread::sleep_for(200ms);
    QElapsedTimer timer;
    timer.start();
    // close, called on the owner thread, must not wait for a reader stuck behind a full 2-chunk
    // queue. The queued chunks are thrown away, and a close reports no loss.
    m_link.close();
    EXPECT_LT(timer.elapsed(), 500);
    test::runEventsFor(50ms);
    EXPECT_TRUE(m_received.isEmpty());
    EXPECT_TRUE(m_losses.empty());
}

}  // namespace
}  // namespace slm
