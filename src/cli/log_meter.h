#pragma once

#include "core/run/reconnect_backoff.h"
#include "link/meter_driver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

namespace slm {
class MeterSimulator;
}

namespace slm::cli {

// The meter side of slmeter log: samples the meter at a fixed rate for as long as the
// process runs, and never gives up on it. A port that cannot be opened, a link that is lost
// and a meter that falls silent are said on stderr and the same device path is opened again
// with the desktop program's growing delay (ReconnectBackoff); no sample is made up for the
// gap. Each sample is handed out once and not kept, so memory stays flat however long it
// runs. Needs a QCoreApplication; CLI thread only.
class LogMeter : public QObject {
    Q_OBJECT

public:
    // portPath: the device to open; empty with demo for a simulated meter in this process.
    LogMeter(std::string portPath, bool demo, double rateSeconds);
    ~LogMeter() override;

    // Starts sampling. False with the reason on stderr only when the simulated meter cannot
    // start; a missing port is not fatal.
    bool start();
    // Stops sampling and closes the port.
    void stop();

signals:
    // A sample: the live level and its unit ("dBA"/"dBC") at the sampling tick.
    void sampled(double level, const QString& unit);
    // A line for stderr (the port's troubles and recoveries).
    void notice(const QString& text);

private:
    void attempt();
    void linkDown(const QString& why);
    void schedule();
    SteadyMs now() const { return m_clock.elapsed(); }

    std::string m_portPath;
    bool m_demo;
    double m_rate;
    std::unique_ptr<MeterSimulator> m_simulator;
    MeterDriver m_driver;
    ReconnectBackoff m_backoff;
    QElapsedTimer m_clock;
    QTimer m_retry;
    bool m_troubleSaid = false;
    bool m_stopped = false;
};

}  // namespace slm::cli
