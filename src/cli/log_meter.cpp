/*
 * Keeps a serial or simulated meter sampling for as long as the process runs. start() opens the
 * port through attempt(). Each failed open, lost link or silent meter goes through linkDown or
 * attempt into ReconnectBackoff, and schedule() arms a single-shot retry at the backoff's due
 * time. When the driver reports the link alive, the backoff resets and a run starts at the
 * configured rate. Each appended sample is read, dropped from the session table and emitted as
 * sampled.
 */
#include "cli/log_meter.h"

#include "sim/meter_simulator.h"

namespace slm::cli {

LogMeter::LogMeter(std::string portPath, bool demo, double rateSeconds)
    : m_portPath(std::move(portPath)), m_demo(demo), m_rate(rateSeconds)
{
    // A monotonic time base for the backoff, unaffected by changes of the wall clock.
    m_clock.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LogMeter::attempt);
    MeterSession& session = m_driver.session();
    session.setHoldEndsRun(false);  // HOLD pauses sampling; the log goes on

    connect(&m_driver, &MeterDriver::linkAliveChanged, this, [this](bool alive) {
        if (!alive) {
            linkDown(QString("no data from the meter on %1 for 2 seconds").arg(m_driver.portPath()));
            return;
        }
        // A live link resets the backoff and cancels any pending retry. Stale real-time data is
        // discarded before the run starts, and the recovery is said only if trouble was said
        // before.
        m_backoff.linkUp();
        m_retry.stop();
        if (m_troubleSaid)
            emit notice(QString("the meter on %1 talks again; sampling goes on").arg(m_driver.portPath()));
        m_troubleSaid = false;
        m_driver.session().discardRealTimeData();
        m_driver.startRun(m_rate);
    });
    connect(&m_driver, &MeterDriver::linkLost, this,
            [this](const QString& reason) { linkDown(QString("lost the link to the meter: %1").arg(reason)); });
    connect(&m_driver, &MeterDriver::sampleAppended, this, [this](qsizetype index, bool, bool) {
        MeterSession& s = m_driver.session();
        // The sample is copied out before discardRealTimeData, which empties the table it lives
        // in.
        const Sample& sample = s.realTimeTable()[static_cast<std::size_t>(index)];
        const double level = sample.value;
        const QString unit = QString::fromStdString(sample.unit);
        // Nothing is kept: the table never grows past one sample.
        s.discardRealTimeData();
        emit sampled(level, unit);
    });
}

LogMeter::~LogMeter()
{
    stop();
}

bool LogMeter::start()
{
    if (m_demo) {
        m_simulator = std::make_unique<MeterSimulator>();
        std::string error;
        if (!m_simulator->start(&error)) {
            emit notice(QString("cannot start the simulated meter: %1").arg(QString::fromStdString(error)));
            return false;
        }
        // In demo mode the simulator's device path replaces the empty port path, and from here on
        // the retry logic treats it like any serial port.
        m_portPath = m_simulator->slavePath();
    }
    attempt();
    return true;
}

void LogMeter::stop()
{
    // stop() runs from finish() and again from the destructor; the flag makes the second call do
    // nothing and stops pending retries and late link events from reopening.
    if (m_stopped)
        return;
    m_stopped = true;
    m_retry.stop();
    m_driver.blockSignals(true);  // closing is not a trouble to report
    m_driver.close();
    if (m_simulator)
        m_simulator->stop();
}

void LogMeter::attempt()
{
    if (m_stopped)
        return;
    // The attempt is recorded before opening, so the next delay grows whether or not the open
    // succeeds.
    m_backoff.attempted(now());
    if (!m_driver.open(QString::fromStdString(m_portPath))) {
        m_troubleSaid = true;
        emit notice(QString("%1; trying again in %2 s").arg(m_driver.errorString()).arg(m_backoff.delayMs() / 1000.0));
        schedule();
        return;
    }
    // The port is open: the meter must talk within the watchdog's time, or linkAliveChanged
    // never comes and the next attempt reopens the port.
    schedule();
}

void LogMeter::linkDown(const QString& why)
{
    if (m_stopped)
        return;
    m_troubleSaid = true;
    m_backoff.linkDown(now());
    emit notice(QString("%1; opening %2 again in %3 s")
                    .arg(why)
                    .arg(QString::fromStdString(m_portPath))
                    .arg(std::max<SteadyMs>(0, *m_backoff.due() - now()) / 1000.0));
    schedule();
}

void LogMeter::schedule()
{
    // With no due time, no retry is armed.
    if (const auto due = m_backoff.due())
        m_retry.start(static_cast<int>(std::max<SteadyMs>(0, *due - now())));
}

}  // namespace slm::cli
