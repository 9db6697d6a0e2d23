#pragma once

#include "link/port_lister.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace slm {

class HotplugWatcher;
class MeterDriver;

// Which port the meter is on: automatic detection of the meter's bridge (at start, on the
// "Auto" command, and two seconds after every device change while Auto is on) or the user's
// choice ("Manual" with the "Port" dialog). Opens the link through the driver; a port that
// cannot be opened is reported with the device and the system's reason. GUI thread.
class PortController : public QObject {
    Q_OBJECT

public:
    static constexpr int kReopenDelayMs = 2000;

    PortController(MeterDriver& driver, std::unique_ptr<PortLister> lister, QWidget* dialogParent);
    ~PortController() override;

    bool autoPort() const { return m_autoPort; }

    // Listens to device changes (hot-plug).
    void startWatching();

    // Detection, and the meter's port opened at once when one is found.
    void detectAndOpen();
    // "Auto(&A)": automatic mode, then detectAndOpen().
    void chooseAuto();
    // "Manual(&M)": manual mode, the "Port" dialog, and the chosen port opened on OK.
    void chooseManual();
    // Opens path, reporting a failure in a message box. label names the port for the user
    // ("COM3" or the path).
    bool openPort(const QString& path, const QString& label);
    // Leaves Auto mode without asking (the user named a port on the command line).
    void setManual();

public slots:
    // A device was added or removed: in Auto mode, detect and open the meter's port two
    // seconds later unless the link is alive by then.
    void deviceChanged();

signals:
    void autoPortChanged(bool autoPort);

private:
    MeterDriver& m_driver;
    std::unique_ptr<PortLister> m_lister;
    QWidget* m_dialogParent;
    HotplugWatcher* m_watcher = nullptr;
    QTimer m_reopenTimer;
    QString m_detectedPath;
    QString m_detectedLabel;
    bool m_autoPort = true;
};

}  // namespace slm
