/*
 * Adapts a MeterSession to Qt by feeding it received serial chunks, link loss and timer ticks
 * along with wall and steady times, and turning its callbacks, through the nested Events object,
 * into this object's signals and link writes. The watchdog timer runs for the object's whole life.
 * The sampling timer runs only between the session's runStarted and runStopped callbacks. The
 * single-shot poll timer is re-armed from nextPollDue() after each call that can change it.
 */
#include "link/meter_driver.h"

#include "core/samples/sampling_rates.h"

#include <QDateTime>

#include <algorithm>

namespace slm {

namespace {

std::int64_t systemWallClock()
{
    return static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

MeterDriver::MeterDriver(QObject* parent, WallClock wallClock)
    : QObject(parent),
      m_wallClock(wallClock ? std::move(wallClock) : WallClock(systemWallClock)),
      m_session(m_events, wallNow())
{
    // Registering these types under their qualified names lets them travel through queued signal
    // connections.
    qRegisterMetaType<slm::RunStop>("slm::RunStop");
    qRegisterMetaType<slm::DownloadResult>("slm::DownloadResult");
    m_steady.start();

    connect(&m_link, &SerialLink::chunkReceived, this, &MeterDriver::onChunk);
    connect(&m_link, &SerialLink::linkLost, this, &MeterDriver::onLinkLost);

    m_watchdog.setInterval(RunControl::kWatchdogPeriodMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { m_session.watchdogTick(wallNow(), steadyNow()); });
    m_watchdog.start();

    m_sampling.setTimerType(Qt::PreciseTimer);
    connect(&m_sampling, &QTimer::timeout, this, [this] { m_session.samplingTick(wallNowMs(), steadyNow()); });

    m_poll.setSingleShot(true);
    // After each session poll, the timer is armed again for the session's next due time, or
    // stopped when none is due.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        m_session.poll(steadyNow());
        armPoll();
    });
}

MeterDriver::~MeterDriver()
{
    m_link.close();
}

bool MeterDriver::open(const QString& path)
{
    // The session forgets any previous link first, so it is left without a link even when this
    // open fails.
    m_session.linkClosed();
    if (!m_link.open(path))
        return false;
    m_session.linkOpened();
    return true;
}

void MeterDriver::close()
{
    m_link.close();
    m_session.linkClosed();
    armPoll();
}

bool MeterDriver::startRun(double rateSeconds)
{
    return m_session.startRun(rateSeconds);
}

void MeterDriver::stopRun()
{
    m_session.stopRun();
}

bool MeterDriver::pressKey(int keyIndex)
{
    const bool sent = m_session.pressKey(keyIndex, steadyNow());
    armPoll();
    return sent;
}

MeterSession::DownloadStart MeterDriver::startDownload()
{
    const auto result = m_session.startDownload(steadyNow());
    armPoll();
    return result;
}

void MeterDriver::cancelDownload()
{
    m_session.cancelDownload();
    armPoll();
}

void MeterDriver::onChunk(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    m_session.receive(std::span<const std::uint8_t>(data, static_cast<std::size_t>(bytes.size())), wallNow(), steadyNow());
    armPoll();
}

void MeterDriver::onLinkLost(const QString& reason)
{
    // Listeners hear why first; what the session does about it (a run stopped, a download
    // ended, the link dead) follows, unless a listener has opened a port meanwhile.
    const std::uint64_t generation = m_session.linkGeneration();
    emit linkLost(reason);
    if (m_session.linkGeneration() != generation)
        return;
    m_session.linkClosed();
    armPoll();
}

void MeterDriver::armPoll()
{
    const auto due = m_session.nextPollDue();
    if (!due) {
        m_poll.stop();
        return;
    }
    // A due time already past gives a wait of 0. The cap of 86,400,000 ms keeps the wait within
    // QTimer's int range, and a later due time is checked again when the timer fires.
    const SteadyMs wait = std::max<SteadyMs>(0, *due - steadyNow());
    m_poll.start(static_cast<int>(std::min<SteadyMs>(wait, 24 * 3600 * 1000)));
}

void MeterDriver::Events::sendToMeter(std::span<const std::uint8_t> bytes)
{
    // Copies the session's bytes into a QByteArray for SerialLink::write.
    m_driver.m_link.write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

void MeterDriver::Events::liveReadingChanged(const LiveReading& reading)
{
    emit m_driver.readingChanged(reading);
}

void MeterDriver::Events::holdNotice(const LiveReading& reading)
{
    emit m_driver.holdNoticeReceived(reading);
}

void MeterDriver::Events::linkAliveChanged(bool alive)
{
    emit m_driver.linkAliveChanged(alive);
}

void MeterDriver::Events::readingsMissingChanged(bool missing)
{
    emit m_driver.readingsMissingChanged(missing);
}

void MeterDriver::Events::runStarted(double rateSeconds)
{
    // Sampling ticks start at the period samplingPeriodMs derives from the run's rate.
    m_driver.m_sampling.start(samplingPeriodMs(rateSeconds));
    emit m_driver.runStarted(rateSeconds);
}

void MeterDriver::Events::runStopped(RunStop reason)
{
    m_driver.m_sampling.stop();
    emit m_driver.runStopped(reason);
}

void MeterDriver::Events::sampleAppended(std::size_t index, SampleStatistics::Change change)
{
    // Only the max and min flags of the statistics change are passed on, together with the sample
    // index.
    emit m_driver.sampleAppended(static_cast<qsizetype>(index), change.maxChanged, change.minChanged);
}

void MeterDriver::Events::downloadProgress(long received, int expected)
{
    emit m_driver.downloadProgress(received, expected);
}

void MeterDriver::Events::downloadEnded(DownloadResult result)
{
    emit m_driver.downloadEnded(result);
}

}  // namespace slm
