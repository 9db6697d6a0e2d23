/*
 * Moves bytes from the device to the owner thread through a reader thread and a bounded queue.
 * readerLoop polls the device and a per-open wake eventfd and gathers bytes into chunks. post
 * queues each chunk and signals m_notifyFd, whose QSocketNotifier runs deliver on the owner
 * thread; deliver takes the whole queue and emits. awaitRoom blocks the reader while the queue is
 * full, until deliver signals m_roomFd or stallMs passes. After that it drops the oldest chunks.
 * Each delivery carries the session number of its open, and deliver skips any that no longer match
 * m_session.
 */
#include "link/serial_link.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace slm {

namespace {

// A chunk ends at 20 bytes or after a short quiet gap. At 9600 baud one byte takes about
// 1 ms, so 5 ms of silence means the meter's burst is over. (A 100 ms gap, as a classic
// VTIME=1 read would use, holds a frame back until the next one arrives whenever the chunk
// boundaries drift off the frame boundaries.)
constexpr int kChunkGapMs = 5;
// One deadline for the whole write() call, not one per partial write.
constexpr int kWriteTimeoutMs = 1000;

std::string systemReason(int err)
{
    return std::strerror(err);
}

void signalEventFd(int fd)
{
    const std::uint64_t one = 1;
    // Adding to the eventfd counter makes the fd readable, so several signals before a drain merge
    // into one wake-up.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void drainEventFd(int fd)
{
    std::uint64_t counter = 0;
    // One read of a non-semaphore eventfd returns the whole counter and resets it to zero.
    [[maybe_unused]] const ssize_t n = ::read(fd, &counter, sizeof counter);
}

}  // namespace

SerialLink::SerialLink(QObject* parent)
    : QObject(parent)
{
    // Both eventfds live as long as the object; if either fails here, every later open() fails.
    m_notifyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_roomFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_notifyFd >= 0) {
        m_notifier = new QSocketNotifier(m_notifyFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SerialLink::deliver);
    }
}

SerialLink::~SerialLink()
{
    close();
    delete m_notifier;
    if (m_notifyFd >= 0)
        ::close(m_notifyFd);
    if (m_roomFd >= 0)
        ::close(m_roomFd);
}

bool SerialLink::open(const QString& path, const LineSettings& settings)
{
    close();
    m_portPath = path;
    m_errorString.clear();

    // A fresh wake eventfd per open; stopReader closes it after the join.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0 || m_notifyFd < 0 || m_roomFd < 0) {
        m_errorString = QStringLiteral("Can't open %1: %2.").arg(path, QString::fromStdString(systemReason(errno)));
        if (wakeFd >= 0)
            ::close(wakeFd);
        return false;
    }

    const std::string devicePath = path.toStdString();
    int fd = -1;
    {
        // The port is guarded because the reader thread closes it on a loss, and write() may run
        // on any thread.
        std::lock_guard lock(m_portMutex);
        if (!m_port.open(devicePath, settings)) {
            m_errorString = QString::fromStdString(m_port.errorString());
            ::close(wakeFd);
            return false;
        }
        fd = m_port.fd();
    }

    m_wakeFd = wakeFd;
    ReaderState state;
    state.fd = fd;
    state.wakeFd = wakeFd;
    // The new session number tags every delivery of this open, so deliver can skip leftovers from
    // earlier opens.
    state.session = ++m_session;
    state.limits = m_limits;
    // Clamped copies: maxChunks 0 becomes 1 so awaitRoom can ever return Ready, and a negative
    // stallMs becomes 0.
    state.limits.maxChunks = std::max<std::size_t>(1, state.limits.maxChunks);
    state.limits.stallMs = std::max(0, state.limits.stallMs);
    // Clears a room signal left over from an earlier open, so the new reader's first wait does not
    // end early.
    drainEventFd(m_roomFd);
    m_reader = std::thread([this, state, devicePath] { readerLoop(state, devicePath); });
    return true;
}

void SerialLink::stopReader()
{
    if (m_reader.joinable()) {
        // The signal must come before the join: with no pending bytes the reader polls with no
        // time-out, and join would wait for ever.
        signalEventFd(m_wakeFd);
        m_reader.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void SerialLink::close()
{
    stopReader();
    {
        std::lock_guard lock(m_portMutex);
        m_port.close();
    }
    // Bumping the session here, as well as clearing the queue, makes deliver skip items from a
    // batch it has already taken when a slot calls close().
    ++m_session;
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
    m_readerWaiting = false;
}

std::uint64_t SerialLink::droppedBytes() const
{
    std::lock_guard lock(m_queueMutex);
    return m_droppedBytes;
}

bool SerialLink::isOpen() const
{
    std::lock_guard lock(m_portMutex);
    return m_port.isOpen();
}

qint64 SerialLink::write(const QByteArray& data)
{
    std::lock_guard lock(m_portMutex);
    if (!m_port.isOpen())
        return -1;
    const int fd = m_port.fd();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // EINTR retries at once; EAGAIN and a zero-byte write fall through to wait for POLLOUT in
        // the time left.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return -1;
        // A hang-up or error on the device while waiting fails the write, rather than polling
        // again until the deadline.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
    }
    return done;
}

void SerialLink::post(const Delivery& delivery)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_queueMutex);
        wasEmpty = m_queue.empty();
        m_queue.push_back(delivery);
    }
    // The owner takes the whole queue on each wake-up, so only a chunk put into an empty
    // queue needs to wake it.
    if (wasEmpty)
        signalEventFd(m_notifyFd);
}

SerialLink::Room SerialLink::awaitRoom(ReaderState& state)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_queueMutex);
    // The owner has taken a batch since the stall began, so waiting for room makes sense again.
    if (state.stalled && m_taken != state.takenAtStall)
        state.stalled = false;  // the owner thread is back
    if (m_queue.size() < state.limits.maxChunks)
        return Room::Ready;
    if (!state.stalled) {
        // Tells deliver to signal m_roomFd when it empties the queue.
        m_readerWaiting = true;
        const auto deadline = Clock::now() + std::chrono::milliseconds(state.limits.stallMs);
        for (;;) {
            lock.unlock();
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Events 0 on the device: only a hang-up or an error wakes us there.
            pollfd fds[3] = {{state.fd, 0, 0}, {state.wakeFd, POLLIN, 0}, {m_roomFd, POLLIN, 0}};
            // When the deadline has passed the time-out is 0, so the loop makes one last check
            // instead of blocking.
            const int r = ::poll(fds, 3, static_cast<int>(std::max<long long>(0, left)));
            if (r > 0 && (fds[2].revents & POLLIN))
                drainEventFd(m_roomFd);
            lock.lock();
            // The wake fd is checked before the device, so close() wins over a hang-up seen in the
            // same poll.
            if (r > 0 && fds[1].revents != 0) {
                m_readerWaiting = false;
                return Room::Stop;
            }
            if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
                m_readerWaiting = false;
                return Room::HungUp;
            }
            // The queue is checked again under the lock, because deliver may have emptied it
            // whatever poll reported.
            if (m_queue.size() < state.limits.maxChunks) {
                m_readerWaiting = false;
                return Room::Ready;
            }
            if (r == 0 && Clock::now() >= deadline)
                break;
        }
        m_readerWaiting = false;
        state.stalled = true;
        state.takenAtStall = m_taken;
    }
    // Stalled: the newest data is worth more than the oldest.
    while (m_queue.size() >= state.limits.maxChunks) {
        m_droppedBytes += m_queue.front().size;
        m_queue.pop_front();
    }
    return Room::Ready;
}

void SerialLink::deliver()
{
    // Draining before the swap matters: a post into the queue emptied by the swap signals again
    // afterwards, so that signal cannot be wiped out and leave a chunk waiting.
    drainEventFd(m_notifyFd);
    std::deque<Delivery> batch;
    {
        std::lock_guard lock(m_queueMutex);
        batch.swap(m_queue);
        // Counts every batch, even an empty one, which is what ends a stall in awaitRoom.
        ++m_taken;
        if (m_readerWaiting)
            signalEventFd(m_roomFd);
    }
    // A slot may close or reopen the link: every item is checked against the session as it
    // is then.
    for (Delivery& d : batch) {
        if (d.session != m_session)
            continue;
        if (!d.lost) {
            emit chunkReceived(QByteArray(d.chunk.data(), d.size));
            continue;
        }
        // A loss item is the reader's last post, so its thread has ended or is ending.
        stopReader();  // the reader has returned or is returning: the join is immediate
        // A new session number makes any later item of this batch be skipped, so linkLost is
        // emitted once per open.
        ++m_session;
        QString reason;
        {
            std::lock_guard lock(m_queueMutex);
            reason = QString::fromStdString(m_lossReason);
        }
        emit linkLost(reason);
    }
}

void SerialLink::readerLoop(ReaderState state, const std::string& path)
{
    const int fd = state.fd;
    Delivery chunk;
    chunk.session = state.session;
    int have = 0;
    // Queues the chunk collected so far, waiting for room unless `force` (the last chunk
    // before a loss may exceed the bound by one).
    enum class Flush { Done, Stop, HungUp };
    auto flushChunk = [&](bool force) {
        // Nothing collected means nothing to post and no wait for room.
        if (have == 0)
            return Flush::Done;
        // A forced flush skips the wait, so the last chunk before a loss can put the queue one
        // item over its bound.
        const Room room = force ? Room::Ready : awaitRoom(state);
        if (room == Room::Stop)
            return Flush::Stop;  // close(): a partial chunk is no longer wanted
        // have is at most kChunkBytes (20), so it fits in uint8_t.
        chunk.size = static_cast<std::uint8_t>(have);
        post(chunk);
        have = 0;
        return room == Room::HungUp ? Flush::HungUp : Flush::Done;
    };
    auto lose = [&](const std::string& why) {
        // The partial chunk is posted before the loss item, so the owner gets every byte read
        // before linkLost.
        flushChunk(true);
        {
            std::lock_guard lock(m_portMutex);
            // Closing here turns isOpen() false at once and makes write() fail, even before the
            // owner thread sees the loss.
            m_port.close();
        }
        {
            std::lock_guard lock(m_queueMutex);
            m_lossReason = "The connection to " + path + " was lost: " + why + ".";
        }
        Delivery loss;
        loss.session = state.session;
        loss.lost = true;
        post(loss);
    };

    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {state.wakeFd, POLLIN, 0}};
        // With no bytes collected the reader waits without a time-out; with some, a 5 ms quiet gap
        // ends the chunk.
        const int r = ::poll(fds, 2, have > 0 ? kChunkGapMs : -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            lose(systemReason(errno));
            return;
        }
        if (fds[1].revents != 0)
            return;  // close(): a partial chunk is no longer wanted
        // Quiet gap: the bytes collected so far are posted as a short chunk.
        if (r == 0) {
            const Flush f = flushChunk(false);
            if (f == Flush::HungUp)
                lose("the device hung up");
            if (f != Flush::Done)
                return;
            continue;
        }
        const short ev = fds[0].revents;
        if (ev & POLLNVAL) {
            lose("the device descriptor became invalid");
            return;
        }
        // POLLHUP and POLLERR still go to read(), so any bytes that remain are collected before
        // the loss is reported.
        if (!(ev & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(fd, chunk.chunk.data() + have, static_cast<size_t>(kChunkBytes - have));
        if (n > 0) {
            have += static_cast<int>(n);
            // A full 20-byte chunk is posted at once; a shorter one waits for more bytes or for
            // the gap.
            const Flush f = have == kChunkBytes ? flushChunk(false) : Flush::Done;
            if (f == Flush::HungUp)
                lose("the device hung up");
            if (f != Flush::Done)
                return;
            continue;
        }
        if (n == 0) {
            // A read of 0 bytes counts as a loss.
            lose("end of file");
            return;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        // EAGAIN after a hang-up or error means nothing is left to read; EAGAIN on its own was a
        // spurious wake-up.
        if (err == EAGAIN) {
            if (ev & (POLLHUP | POLLERR)) {
                lose("the device hung up");
                return;
            }
            continue;
        }
        lose(systemReason(err));
        return;
    }
}

}  // namespace slm
