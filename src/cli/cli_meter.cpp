/*
 * Connects a headless command to a meter. open() starts a simulator for --demo or takes the --port
 * path, opens the driver and starts a startup timer. The constructor's connections turn driver and
 * signal events into ready(), failed() and interrupted(). m_ready and m_failed are shared by the
 * driver handlers and checkSilence(), so ready() and failed() are each emitted at most once.
 */
#include "cli/cli_meter.h"

#include "core/run/run_control.h"
#include "sim/meter_simulator.h"

#include <QDateTime>

#include <cstdio>

namespace slm::cli {

namespace {

// Whole seconds since the epoch, the unit kept in m_openedAt and passed to linkSilent.
WallSeconds wallNow()
{
    return static_cast<WallSeconds>(QDateTime::currentSecsSinceEpoch());
}

}  // namespace

CliMeter::CliMeter(std::string command) : m_command(std::move(command))
{
    connect(&m_stopSignals, &SignalWatcher::received, this, [this] { emit interrupted(); });

    connect(&m_driver, &MeterDriver::linkAliveChanged, this, [this](bool alive) {
        // Only the first time the link comes alive counts as ready. A failure is reported once, by
        // whichever of the three failure paths comes first.
        if (alive && !m_ready) {
            m_ready = true;
            emit ready();
        } else if (!alive && !m_failed) {
            m_failed = true;
            emit failed(QString("no data from the meter on %1 for 2 seconds").arg(m_driver.portPath()));
        }
    });
    connect(&m_driver, &MeterDriver::linkLost, this, [this](const QString& reason) {
        if (!m_failed) {
            m_failed = true;
            emit failed(QString("lost the link to the meter: %1").arg(reason));
        }
    });
    m_startupCheck.setInterval(RunControl::kWatchdogPeriodMs);
    connect(&m_startupCheck, &QTimer::timeout, this, &CliMeter::checkSilence);
}

CliMeter::~CliMeter()
{
    m_driver.blockSignals(true);  // closing is not a failure to report
    m_driver.close();
    // The simulator is stopped only after the driver has closed the device path the simulator
    // provided.
    if (m_simulator)
        m_simulator->stop();
}

std::vector<OptionHelp> CliMeter::withSourceOptions(std::vector<OptionHelp> options)
{
    std::vector<OptionHelp> all{
        {.name = "--port", .value = "PATH", .text = "the meter's serial device (e.g. /dev/ttyUSB0 or /dev/slmeter-SERIAL)",
         .completion = Completion::SerialPorts},
        {.name = "--demo", .text = "use a simulated meter started inside the command instead"},
    };
    all.insert(all.end(), options.begin(), options.end());
    return all;
}

std::string CliMeter::checkSource(const Arguments& args)
{
    const bool port = args.has("--port");
    const bool demo = args.has("--demo");
    // Comparing the two covers both wrong cases: neither option given and both given.
    if (port == demo)
        return "give either --port PATH or --demo";
    return {};
}

bool CliMeter::open(const Arguments& args)
{
    QString path;
    if (args.has("--demo")) {
        m_simulator = std::make_unique<MeterSimulator>();
        std::string error;
        if (!m_simulator->start(&error)) {
            say(QString("cannot start the simulated meter: %1").arg(QString::fromStdString(error)));
            return false;
        }
        path = QString::fromStdString(m_simulator->slavePath());
    } else {
        // checkSource() must have passed before this, since value() is dereferenced without a
        // check.
        path = QString::fromStdString(*args.value("--port"));
    }
    if (!m_driver.open(path)) {
        say(m_driver.errorString());
        return false;
    }
    m_openedAt = wallNow();
    m_startupCheck.start();
    return true;
}

void CliMeter::checkSilence()
{
    // Once the meter has talked, the startup check has nothing left to watch, so the timer stops
    // at its next tick.
    if (m_ready) {
        m_startupCheck.stop();
        return;
    }
    // Silence is measured from m_openedAt, the wall clock at open(), so a meter that never sends
    // anything fails once linkSilent judges that span too long.
    if (RunControl::linkSilent(wallNow(), m_openedAt) && !m_failed) {
        m_failed = true;
        m_startupCheck.stop();
        emit failed(QString("the meter on %1 sent nothing for 2 seconds").arg(m_driver.portPath()));
    }
}

void CliMeter::say(const QString& message) const
{
    std::fprintf(stderr, "slmeter %s: %s\n", m_command.c_str(), message.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace slm::cli
