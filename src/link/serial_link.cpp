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

constexpr int kChunkBytes = 20;
constexpr int kChunkGapMs = 100;
constexpr int kWriteTimeoutMs = 1000;

std::string systemReason(int err)
{
    return std::strerror(err);
}

void signalEventFd(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

SerialLink::SerialLink(QObject* parent)
    : QObject(parent)
{
    m_notifyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
}

bool SerialLink::open(const QString& path, const LineSettings& settings)
{
    close();
    m_portPath = path;
    m_errorString.clear();

    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0 || m_notifyFd < 0) {
        m_errorString = QStringLiteral("Can't open %1: %2.").arg(path, QString::fromStdString(systemReason(errno)));
        if (wakeFd >= 0)
            ::close(wakeFd);
        return false;
    }

    const std::string devicePath = path.toStdString();
    int fd = -1;
    {
        std::lock_guard lock(m_portMutex);
        if (!m_port.open(devicePath, settings)) {
            m_errorString = QString::fromStdString(m_port.errorString());
            ::close(wakeFd);
            return false;
        }
        fd = m_port.fd();
    }

    m_wakeFd = wakeFd;
    const std::uint64_t session = ++m_session;
    m_reader = std::thread([this, fd, wakeFd, session, devicePath] { readerLoop(fd, wakeFd, session, devicePath); });
    return true;
}

void SerialLink::stopReader()
{
    if (m_reader.joinable()) {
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
    ++m_session;
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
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
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
    }
    return done;
}

void SerialLink::post(Delivery delivery)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(delivery));
    }
    signalEventFd(m_notifyFd);
}

void SerialLink::deliver()
{
    std::uint64_t counter = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_notifyFd, &counter, sizeof counter);
    std::deque<Delivery> batch;
    {
        std::lock_guard lock(m_queueMutex);
        batch.swap(m_queue);
    }
    // A slot may close or reopen the link: every item is checked against the session as it
    // is then.
    for (Delivery& d : batch) {
        if (d.session != m_session)
            continue;
        if (!d.lost) {
            emit chunkReceived(QByteArray(d.bytes.data(), static_cast<qsizetype>(d.bytes.size())));
            continue;
        }
        stopReader();  // the reader has returned or is returning: the join is immediate
        ++m_session;
        emit linkLost(QString::fromStdString(d.bytes));
    }
}

void SerialLink::readerLoop(int fd, int wakeFd, std::uint64_t session, const std::string& path)
{
    char buffer[kChunkBytes];
    int have = 0;
    auto flushChunk = [&] {
        if (have > 0)
            post(Delivery{session, false, std::string(buffer, static_cast<std::size_t>(have))});
        have = 0;
    };
    auto lose = [&](const std::string& why) {
        flushChunk();
        {
            std::lock_guard lock(m_portMutex);
            m_port.close();
        }
        post(Delivery{session, true, "The connection to " + path + " was lost: " + why + "."});
    };

    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, have > 0 ? kChunkGapMs : -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            lose(systemReason(errno));
            return;
        }
        if (fds[1].revents != 0)
            return;  // close(): a partial chunk is no longer wanted
        if (r == 0) {
            flushChunk();
            continue;
        }
        const short ev = fds[0].revents;
        if (ev & POLLNVAL) {
            lose("the device descriptor became invalid");
            return;
        }
        if (!(ev & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(fd, buffer + have, static_cast<size_t>(kChunkBytes - have));
        if (n > 0) {
            have += static_cast<int>(n);
            if (have == kChunkBytes)
                flushChunk();
            continue;
        }
        if (n == 0) {
            lose("end of file");
            return;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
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
