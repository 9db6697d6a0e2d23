#pragma once

#include "core/run/reconnect_backoff.h"
#include "link/port_lister.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QWidget;

namespace slm {

class HotplugWatcher;
class MeterDriver;

// The delays of PortController's automatic reconnection.
struct ReconnectTiming {
    int reopenDelayMs = 2000;                     // from a device change to the attempt
    ReconnectBackoff::Delays retry{2000, 30000};  // between attempts while the meter is silent
};

// Which port the meter is on: automatic detection of the meter's bridge (at start, on the
// "Auto" command, and two seconds after every device change while Auto is on) or the user's
// choice ("Manual" with the "Port" dialog). Opens the link through the driver; a port the
// user asked for that cannot be opened is reported in a message box with the device and the
// system's reason.
//
// Reconnection, in Auto mode only: while the meter does not talk (its port was lost, is open
// but silent for longer than the link watchdog allows, or was never found) the port is
// reopened at growing intervals (ReconnectBackoff), and two seconds after a device change.
// The same meter is found again by its /dev/serial/by-id name, else by its device path, else
// detection picks a bridge. These automatic attempts never open a box: a failure goes to
// statusMessage() with the time of the next attempt, and so does the meter's return. Manual
// mode never reopens anything on its own. GUI thread.
class PortController : public QObject {
    Q_OBJECT

public:
    using Timing = ReconnectTiming;

    PortController(MeterDriver& driver, std::unique_ptr<PortLister> lister, QWidget* dialogParent,
                   Timing timing = Timing());
    ~PortController() override;

    bool autoPort() const { return m_autoPort; }

    // Listens to device changes (hot-plug).
    void startWatching();

    // Detection, and the meter's port opened at once when one is found.
    void detectAndOpen();
    // "Auto(&A)": automatic mode; the meter last in use comes back (its port as reconnection
    // finds it, or its path while that still exists), else detectAndOpen().
    void chooseAuto();
    // "Manual(&M)": manual mode, the "Port" dialog (showing the text last typed in it), and the
    // chosen port opened on OK. The text typed is kept (manualText()).
    void chooseManual();
    // Manual mode on the port a user typed ("3", "COM3" or a device path), opened at once and
    // reported like the dialog's choice; false when the text names no port or it cannot be
    // opened.
    bool openManual(const QString& typed);
    // What the "Port" dialog shows when it opens next; the last text accepted in it.
    QString manualText() const { return m_manualText; }
    void setManualText(const QString& text) { m_manualText = text; }
    // Opens path, reporting a failure in a message box. label names the port for the user
    // ("COM3" or the path).
    bool openPort(const QString& path, const QString& label);
    // Leaves Auto mode without asking (the user named a port on the command line).
    void setManual();

    // When the next automatic attempt is due, in ms from now; nullopt when none is.
    std::optional<qint64> nextAttemptInMs() const;

public slots:
    // A device was added or removed: in Auto mode, an attempt two seconds later unless the
    // link is alive by then.
    void deviceChanged();

signals:
    void autoPortChanged(bool autoPort);
    // A port was opened, or an attempt to open one failed (which leaves none open).
    void portChanged();
    // A short notice for the status bar about automatic reconnection.
    void statusMessage(const QString& text);

private:
    struct Target {
        QString path;
        QString label;
    };

    qint64 now() const { return m_clock.elapsed(); }
    void meterTalks();
    void meterSilent();
    void attemptReconnect();
    std::optional<Target> reconnectTarget();
    void remember(const QString& path);
    void armTimer();
    QString withRunNote(const QString& text) const;

    MeterDriver& m_driver;
    std::unique_ptr<PortLister> m_lister;
    QWidget* m_dialogParent;
    Timing m_timing;
    HotplugWatcher* m_watcher = nullptr;
    QElapsedTimer m_clock;
    QTimer m_retryTimer;
    ReconnectBackoff m_backoff;
    // The meter last opened: its device node and by-id name as the lister showed them.
    QString m_lastDevicePath;
    QString m_lastByIdPath;
    bool m_reopened = false;  // an automatic attempt opened a port; its first data is announced
    QString m_runNote;        // a run the loss stopped, until the next run starts
    bool m_autoPort = true;
    QString m_manualText;
};

}  // namespace slm
