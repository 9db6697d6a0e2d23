#pragma once

#include "cli/arguments.h"
#include "cli/signal_watcher.h"
#include "core/common/command_help.h"
#include "link/meter_driver.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace slm {
class MeterSimulator;
}

namespace slm::cli {

// The meter side of a headless command: the device given with --port, or a simulated meter
// started in this process for --demo, driven by a MeterDriver; plus the ways such a command
// ends early. Construct it before anything starts a thread: it blocks SIGINT, SIGTERM, SIGHUP
// and SIGQUIT (they arrive through a signalfd instead). Needs a QCoreApplication; GUI/CLI thread only.
class CliMeter : public QObject {
    Q_OBJECT

public:
    explicit CliMeter(std::string command);
    ~CliMeter() override;

    // The help of the options every meter command takes (--port, --demo), then `options`.
    static std::vector<OptionHelp> withSourceOptions(std::vector<OptionHelp> options);
    // Checks that exactly one of --port and --demo was given; the problem otherwise.
    static std::string checkSource(const Arguments& args);

    // Opens the meter. False with the reason printed on stderr.
    bool open(const Arguments& args);

    MeterDriver& driver() { return m_driver; }
    const std::string& command() const { return m_command; }
    // Prints "slmeter <command>: <message>" on stderr.
    void say(const QString& message) const;

signals:
    // The meter has talked: the command can begin.
    void ready();
    // The meter never talked, went silent for 2 s or the link was lost; message says which.
    void failed(const QString& message);
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT.
    void interrupted();

private:
    void checkSilence();

    std::string m_command;
    SignalWatcher m_stopSignals;  // first: every thread started later inherits the blocked mask
    std::unique_ptr<MeterSimulator> m_simulator;
    MeterDriver m_driver;
    QTimer m_startupCheck;
    WallSeconds m_openedAt = 0;
    bool m_ready = false;
    bool m_failed = false;
};

}  // namespace slm::cli
