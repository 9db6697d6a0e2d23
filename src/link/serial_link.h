#pragma once

#include "link/line_settings.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QObject>
#include <QString>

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
// 20 bytes (20 bytes, or fewer when 100 ms pass after the last byte) is copied into a queue
// guarded by a mutex, and an eventfd watched by a QSocketNotifier wakes the owner thread,
// which emits chunkReceived() for it. No Qt object or implicitly shared value crosses
// between the threads. write() may be called from any thread; writes are serialised by a
// mutex.
//
// Loss: a hang-up (POLLHUP/POLLERR/POLLNVAL), a read error or a read of 0 bytes closes the
// device at once on the reader thread, which then ends; linkLost() follows on the owner
// thread exactly once per open, after every chunk read before the loss. Nothing from an
// earlier open is delivered after close() or a new open(), and close() emits nothing.
class SerialLink : public QObject {
    Q_OBJECT

public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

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
    struct Delivery {
        std::uint64_t session = 0;
        bool lost = false;
        std::string bytes;  // a chunk, or the reason of a loss
    };

    void readerLoop(int fd, int wakeFd, std::uint64_t session, const std::string& path);
    void post(Delivery delivery);  // reader thread
    void deliver();                // owner thread, on the notifier
    void stopReader();

    // Guards m_port between the reader (closing on loss), writers and the owner.
    mutable std::mutex m_portMutex;
    SerialPort m_port;

    // Reader -> owner hand-off.
    std::mutex m_queueMutex;
    std::deque<Delivery> m_queue;
    int m_notifyFd = -1;  // eventfd, lives as long as the object
    QSocketNotifier* m_notifier = nullptr;

    // Owner thread only.
    std::thread m_reader;
    int m_wakeFd = -1;
    std::uint64_t m_session = 0;  // bumped by every open, close and loss; stale deliveries are dropped
    QString m_portPath;
    QString m_errorString;
};

}  // namespace slm
