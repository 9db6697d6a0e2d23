#pragma once

#include "link/line_settings.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class QSocketNotifier;

namespace slm {

// The link to the meter: owns one SerialPort and one reader thread.
//
// Threads: open(), close() and the signals belong to the thread this object lives in (the
// owner thread, which must run an event loop). The reader thread waits with poll() on the
// device and on an eventfd that close() uses to stop it; it only reads. Each chunk of 1 to
// 20 bytes (20 bytes, or fewer after a short quiet gap) is copied into a queue guarded by a
// mutex, and an eventfd watched by a QSocketNotifier wakes the owner thread, which emits
// chunkReceived() for it. No Qt object or implicitly shared value crosses between the
// threads. write() may be called from any thread; writes are serialised by a mutex.
//
// Memory is bounded: the queue holds at most QueueLimits::maxChunks chunks. When it is full
// the reader stops reading and waits for the owner thread to take them (the device's own
// buffer fills meanwhile, and a pseudo-terminal's writer waits), so an owner that is merely
// slower than the device loses nothing. An owner thread that takes nothing for
// QueueLimits::stallMs is stalled: from then until it takes chunks again, each new chunk
// replaces the oldest queued one, and the bytes dropped are counted in droppedBytes(). A
// hang-up is noticed while waiting, too.
//
// Loss: a hang-up (POLLHUP/POLLERR/POLLNVAL), a read error or a read of 0 bytes closes the
// device at once on the reader thread, which then ends; linkLost() follows on the owner
// thread exactly once per open, after every chunk read before the loss. Nothing from an
// earlier open is delivered after close() or a new open(), and close() emits nothing.
class SerialLink : public QObject {
    Q_OBJECT

public:
    struct QueueLimits {
        std::size_t maxChunks = 8192;  // at least 1; 8192 chunks hold minutes of the meter's 960 B/s
        int stallMs = 10000;           // how long a full queue waits for the owner thread
    };

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Takes effect at the next open().
    void setQueueLimits(const QueueLimits& limits) { m_limits = limits; }
    const QueueLimits& queueLimits() const { return m_limits; }
    // Bytes read from the device but dropped because the owner thread was stalled, over every
    // open of this link.
    std::uint64_t droppedBytes() const;

    // Closes any open link, then opens path. On failure errorString() names the device and
    // the system's reason (with the dialout hint for a permission error).
    bool open(const QString& path, const LineSettings& settings = LineSettings::meter());

    // Stops the reader (eventfd wake-up, no fixed waits) and closes the device. Idempotent.
    void close();

    // True from a successful open() until close() or a loss.
    bool isOpen() const;
    QString portPath() const { return m_portPath; }
    QString errorString() const { return m_errorString; }

    // Writes all of data, waiting up to 1 s in total for the device to accept it.
    // Returns the bytes written, or -1 when the link is closed or the write failed.
    qint64 write(const QByteArray& data);

signals:
    void chunkReceived(const QByteArray& bytes);
    void linkLost(const QString& reason);

private:
    static constexpr int kChunkBytes = 20;

    // A chunk, or the loss of the link (its reason is in m_lossReason). 32 bytes, no
    // allocation of its own.
    struct Delivery {
        std::uint64_t session = 0;
        bool lost = false;
        std::uint8_t size = 0;  // bytes used in chunk
        std::array<char, kChunkBytes> chunk{};
    };

    // Reader thread.
    enum class Room { Ready, Stop, HungUp };
    struct ReaderState {
        int fd = -1;
        int wakeFd = -1;
        std::uint64_t session = 0;
        QueueLimits limits;
        bool stalled = false;        // the owner thread took nothing for limits.stallMs
        std::uint64_t takenAtStall = 0;
    };
    void readerLoop(ReaderState state, const std::string& path);
    Room awaitRoom(ReaderState& state);
    void post(const Delivery& delivery);

    void deliver();  // owner thread, on the notifier
    void stopReader();

    // Guards m_port between the reader (closing on loss), writers and the owner.
    mutable std::mutex m_portMutex;
    SerialPort m_port;

    // Reader -> owner hand-off.
    mutable std::mutex m_queueMutex;
    std::deque<Delivery> m_queue;      // guarded by m_queueMutex
    std::uint64_t m_taken = 0;         // guarded: batches the owner has taken
    bool m_readerWaiting = false;      // guarded: the reader waits for room
    std::uint64_t m_droppedBytes = 0;  // guarded
    std::string m_lossReason;          // guarded: the reason of the last loss posted
    int m_notifyFd = -1;  // eventfd reader -> owner (a chunk in an empty queue), lives as long as the object
    int m_roomFd = -1;    // eventfd owner -> reader (the queue was emptied), lives as long as the object
    QSocketNotifier* m_notifier = nullptr;

    // Owner thread only.
    std::thread m_reader;
    int m_wakeFd = -1;
    std::uint64_t m_session = 0;  // bumped by every open, close and loss; stale deliveries are dropped
    QueueLimits m_limits;
    QString m_portPath;
    QString m_errorString;
};

}  // namespace slm
