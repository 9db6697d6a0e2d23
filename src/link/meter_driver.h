#pragma once

#include "core/run/meter_session.h"
#include "link/serial_link.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace slm {

// Runs a MeterSession on a SerialLink with Qt timers: the one-second link watchdog, the
// sampling timer of a run, and the poll timer for key repetition, the download request loop
// and the download time-out. The GUI's monitoring window and the command line both drive the
// meter through it. Lives on one thread (the GUI or CLI thread); all signals come from there.
class MeterDriver : public QObject {
    Q_OBJECT

public:
    // The wall clock in milliseconds since the epoch (UTC).
    using WallClock = std::function<std::int64_t()>;

    explicit MeterDriver(QObject* parent = nullptr, WallClock wallClock = {});
    ~MeterDriver() override;

    // Closes any open link and opens path with the meter's line settings. False with
    // errorString() naming the device and the reason.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_link.isOpen(); }
    QString portPath() const { return m_link.portPath(); }
    QString errorString() const { return m_link.errorString(); }
    // Bytes from the meter dropped because this thread stalled (see SerialLink).
    std::uint64_t droppedBytes() const { return m_link.droppedBytes(); }

    MeterSession& session() { return m_session; }
    const MeterSession& session() const { return m_session; }

    // Commands: the session's, plus the timers they need.
    bool startRun(double rateSeconds);
    void stopRun();
    bool pressKey(int keyIndex);
    MeterSession::DownloadStart startDownload();
    void cancelDownload();

signals:
    // A live frame was decoded; reading is the live reading right after it (session().reading()
    // may have moved on when one chunk carried several frames).
    void readingChanged(const slm::LiveReading& reading);
    // The meter's hold notice; reading is the live reading right after it (hold set).
    void holdNoticeReceived(const slm::LiveReading& reading);
    void linkAliveChanged(bool alive);
    // The meter sends bytes but no current reading (true), or readings again (false).
    void readingsMissingChanged(bool missing);
    // The port was closed by a hang-up or an error. Emitted before the consequences for the
    // session (runStopped(LinkLost), downloadEnded(LinkSilent), linkAliveChanged(false)).
    void linkLost(const QString& reason);
    void runStarted(double rateSeconds);
    void runStopped(slm::RunStop reason);
    void sampleAppended(qsizetype index, bool maxChanged, bool minChanged);
    void downloadProgress(long received, int expected);
    void downloadEnded(slm::DownloadResult result);

private:
    // Turns the session's callbacks into this object's signals and timer changes.
    class Events : public MeterSessionListener {
    public:
        explicit Events(MeterDriver& driver) : m_driver(driver) {}
        void sendToMeter(std::span<const std::uint8_t> bytes) override;
        void liveReadingChanged(const LiveReading& reading) override;
        void holdNotice(const LiveReading& reading) override;
        void linkAliveChanged(bool alive) override;
        void readingsMissingChanged(bool missing) override;
        void runStarted(double rateSeconds) override;
        void runStopped(RunStop reason) override;
        void sampleAppended(std::size_t index, SampleStatistics::Change change) override;
        void downloadProgress(long received, int expected) override;
        void downloadEnded(DownloadResult result) override;

    private:
        MeterDriver& m_driver;
    };

    void onChunk(const QByteArray& bytes);
    void onLinkLost(const QString& reason);
    void armPoll();
    WallSeconds wallNow() const { return static_cast<WallSeconds>(wallNowMs() / 1000); }
    std::int64_t wallNowMs() const { return m_wallClock(); }
    SteadyMs steadyNow() const { return m_steady.elapsed(); }

    WallClock m_wallClock;
    QElapsedTimer m_steady;
    SerialLink m_link;
    Events m_events{*this};
    MeterSession m_session;
    QTimer m_watchdog;
    QTimer m_sampling;
    QTimer m_poll;
};

}  // namespace slm

Q_DECLARE_METATYPE(slm::RunStop)
Q_DECLARE_METATYPE(slm::DownloadResult)
