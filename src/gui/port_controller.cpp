/*
 * Chooses and opens the meter's serial port, either by detecting it among the lister's ports or
 * from what the user types in the Port dialog. Every open goes through openPort, which hands the
 * path to the driver and shows a message box when it fails. Auto mode is a flag that deviceChanged
 * checks: a hot-plug event stores the detected port and starts a single-shot timer, and the timer
 * reopens that port only if the link is still not alive when it fires. startWatching must be
 * called before any hot-plug event arrives.
 */
#include "gui/port_controller.h"

#include "gui/port_dialog.h"
#include "link/hotplug_watcher.h"
#include "link/meter_driver.h"
#include "link/port_detection.h"

#include <QMessageBox>
#include <QRegularExpression>

namespace slm {

namespace {

// "COM3" for a designation that is a number, the device path otherwise.
QString portLabel(const QString& designation, const QString& path)
{
    // Static, so the pattern is compiled once; only all-digit text matches, so "3" labels as
    // "COM3" while "3a" falls back to the device path.
    static const QRegularExpression number("^\\d+$");
    return number.match(designation).hasMatch() ? QString("COM%1").arg(designation) : path;
}

}  // namespace

PortController::PortController(MeterDriver& driver, std::unique_ptr<PortLister> lister, QWidget* dialogParent)
    : m_driver(driver), m_lister(std::move(lister)), m_dialogParent(dialogParent)
{
    m_reopenTimer.setSingleShot(true);
    m_reopenTimer.setInterval(kReopenDelayMs);
    // linkAlive is checked when the timer fires, not when it starts, so a meter that came back on
    // its own within the delay is not opened again.
    connect(&m_reopenTimer, &QTimer::timeout, this, [this] {
        if (!m_driver.session().linkAlive() && !m_detectedPath.isEmpty())
            openPort(m_detectedPath, m_detectedLabel);
    });
}

PortController::~PortController() = default;

void PortController::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = new HotplugWatcher(this);
    connect(m_watcher, &HotplugWatcher::deviceChanged, this, &PortController::deviceChanged);
    m_watcher->start();
}

void PortController::detectAndOpen()
{
    const auto port = detectMeterPort(m_lister->listPorts());
    if (!port)
        return;
    const QString path = QString::fromStdString(port->devicePath);
    openPort(path, portLabel(QString::fromStdString(port->portLabel), path));
}

void PortController::chooseAuto()
{
    if (!m_autoPort) {
        m_autoPort = true;
        emit autoPortChanged(true);
    }
    detectAndOpen();
}

void PortController::setManual()
{
    if (m_autoPort) {
        m_autoPort = false;
        emit autoPortChanged(false);
    }
}

void PortController::chooseManual()
{
    setManual();
    m_reopenTimer.stop();
    PortDialog dialog(m_dialogParent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString typed = dialog.enteredText();
    // A leading COM is dropped, so "COM7" and "com 7" both give the designation "7" and the label
    // "COM7"; the port opened is still the dialog's devicePath.
    const QString designation = typed.startsWith("COM", Qt::CaseInsensitive) ? typed.mid(3).trimmed() : typed;
    openPort(dialog.devicePath(), portLabel(designation, dialog.devicePath()));
}

bool PortController::openPort(const QString& path, const QString& label)
{
    if (m_driver.open(path))
        return true;
    QMessageBox box(QMessageBox::Information, "Sound Level Meter", QString("Warning:Can't open %1!").arg(label),
                    QMessageBox::Ok, m_dialogParent);
    box.setInformativeText(m_driver.errorString());
    box.exec();
    return false;
}

void PortController::deviceChanged()
{
    if (!m_autoPort)
        return;
    const auto port = detectMeterPort(m_lister->listPorts());
    if (!port)
        return;
    m_detectedPath = QString::fromStdString(port->devicePath);
    m_detectedLabel = portLabel(QString::fromStdString(port->portLabel), m_detectedPath);
    // start() restarts a running single-shot timer, so a burst of device changes leads to one
    // attempt, kReopenDelayMs after the last of them.
    m_reopenTimer.start();
}

}  // namespace slm
