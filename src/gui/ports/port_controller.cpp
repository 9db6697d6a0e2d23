/*
 * Keeps the meter's serial port open: it opens a port the user names or that detection finds, and
 * in Auto mode reopens it on its own while the meter stays quiet. The driver's linkAliveChanged
 * and linkLost signals feed meterTalks and meterSilent. meterSilent marks the link down in the
 * ReconnectBackoff, and armTimer then sets the single-shot retry timer to the backoff's due time.
 * Each timeout runs attemptReconnect, which tries reconnectTarget and rearms. Every successful
 * open passes through remember, which records the port's device and by-id names so that
 * reconnection can find the same meter again after its node is renumbered. Reconnection notices
 * carry a note about a run the link loss stopped, and that note is kept until the next run starts.
 */
#include "gui/ports/port_controller.h"

#include "gui/ports/port_dialog.h"
#include "link/hotplug_watcher.h"
#include "link/meter_driver.h"
#include "link/port_detection.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <utility>

namespace slm {

namespace {

// "COM3" for a designation that is a number, the device path otherwise.
QString portLabel(const QString& designation, const QString& path)
{
    static const QRegularExpression number("^\\d+$");
    return number.match(designation).hasMatch() ? QString("COM%1").arg(designation) : path;
}

}  // namespace

PortController::PortController(MeterDriver& driver, std::unique_ptr<PortLister> lister, QWidget* dialogParent,
                               Timing timing)
    : m_driver(driver), m_lister(std::move(lister)), m_dialogParent(dialogParent), m_timing(timing),
      m_backoff(timing.retry)
{
    // The clock must start before the first now() call, because every backoff time is measured in
    // its elapsed milliseconds.
    m_clock.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &PortController::attemptReconnect);
    connect(&m_driver, &MeterDriver::linkAliveChanged, this, [this](bool alive) {
        if (alive)
            meterTalks();
        else
            meterSilent();
    });
    connect(&m_driver, &MeterDriver::linkLost, this, [this] { meterSilent(); });
    // The sample count is captured when the run stops, so later reconnection notices can say how
    // much the run recorded.
    connect(&m_driver, &MeterDriver::runStopped, this, [this](RunStop reason) {
        if (reason == RunStop::LinkLost)
            m_runNote = QString("Recording stopped when the link was lost (%1 samples).")
                            .arg(static_cast<qulonglong>(m_driver.session().realTimeTable().size()));
    });
    connect(&m_driver, &MeterDriver::runStarted, this, [this] { m_runNote.clear(); });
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
    if (!port) {
        // Finding no port is treated like a silent meter, so in Auto mode the retry timer is armed
        // and detection is repeated on the backoff's schedule.
        meterSilent();  // Auto mode keeps looking
        return;
    }
    const QString path = QString::fromStdString(port->devicePath);
    openPort(path, portLabel(QString::fromStdString(port->portLabel), path));
}

void PortController::chooseAuto()
{
    if (!m_autoPort) {
        m_autoPort = true;
        emit autoPortChanged(true);
    }
    // A meter that is already talking keeps its port; in that case chooseAuto only switches the
    // mode.
    if (m_driver.isOpen() && m_driver.session().linkAlive())
        return;
    std::optional<Target> previous;
    if (const auto port = reconnectPort(m_lister->listPorts(), m_lastByIdPath.toStdString(), m_lastDevicePath.toStdString())) {
        const QString path = QString::fromStdString(port->devicePath);
        previous = Target{path, portLabel(QString::fromStdString(port->portLabel), path)};
    } else if (!m_lastDevicePath.isEmpty() && QFileInfo::exists(m_lastDevicePath)) {
        previous = Target{m_lastDevicePath, m_lastDevicePath};
    }
    if (previous)
        m_reopened = openPort(previous->path, previous->label);  // its first data are announced
    else
        detectAndOpen();
}

void PortController::setManual()
{
    // The pending attempt is stopped and the backoff reset, so Manual mode inherits no scheduled
    // reopen.
    m_retryTimer.stop();
    m_backoff.linkUp();
    m_reopened = false;
    if (m_autoPort) {
        m_autoPort = false;
        emit autoPortChanged(false);
    }
}

void PortController::chooseManual()
{
    setManual();
    PortDialog dialog(m_dialogParent);
    if (!m_manualText.isEmpty())
        dialog.setText(m_manualText);
    if (dialog.exec() != QDialog::Accepted)
        return;
    openManual(dialog.enteredText());
}

bool PortController::openManual(const QString& typed)
{
    setManual();
    const auto path = portPathFromUserText(typed.toStdString());
    if (!path)
        return false;
    m_manualText = typed.trimmed();
    const QString device = QString::fromStdString(*path);
    // "COM3" and "3" both label as "COM3", while a typed device path labels as itself.
    const QString designation = m_manualText.startsWith("COM", Qt::CaseInsensitive) ? m_manualText.mid(3).trimmed() : m_manualText;
    return openPort(device, portLabel(designation, device));
}

bool PortController::openPort(const QString& path, const QString& label)
{
    // A port the user asked for: the waiting starts over from the first delay.
    m_backoff.linkUp();
    m_reopened = false;
    // Even after a successful open the link counts as silent, so in Auto mode a retry stays armed
    // until the meter's first data arrive and meterTalks stops the timer.
    if (m_driver.open(path)) {
        remember(path);
        meterSilent();  // until the meter talks
        emit portChanged();
        return true;
    }
    // A failed open also arms a retry in Auto mode. portChanged is emitted here too, because the
    // failure leaves no port open.
    meterSilent();
    emit portChanged();
    emit statusMessage(m_driver.errorString());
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
    // The backoff is given reopenDelayMs (2000 ms by default) from now, so a hot-plug event leads
    // to an attempt after that delay instead of waiting out a long backoff interval.
    m_backoff.expedite(now(), m_timing.reopenDelayMs);
    armTimer();
}

std::optional<qint64> PortController::nextAttemptInMs() const
{
    const auto due = m_backoff.due();
    if (!m_retryTimer.isActive() || !due)
        return std::nullopt;
    // The result is clamped at zero, so a due time that has already passed while the timer has yet
    // to fire reads as 0 rather than a negative number.
    return std::max<qint64>(0, *due - now());
}

void PortController::meterTalks()
{
    m_retryTimer.stop();
    m_backoff.linkUp();
    // std::exchange reads the flag and clears it in one step, so each automatic reopen is
    // announced only once.
    if (std::exchange(m_reopened, false))
        emit statusMessage(withRunNote(QString("Reconnected to the meter on %1.").arg(m_driver.portPath())));
}

void PortController::meterSilent()
{
    if (!m_autoPort)
        return;
    m_backoff.linkDown(now());
    armTimer();
}

void PortController::attemptReconnect()
{
    if (!m_autoPort)
        return;
    if (m_driver.session().linkAlive()) {
        m_backoff.linkUp();  // a device change while the meter talks: nothing to do
        return;
    }
    const qint64 t = now();
    // When the backoff says no attempt is due yet, the timer is only rearmed for the due time.
    if (!m_backoff.isDue(t)) {
        armTimer();
        return;
    }
    // The attempt is recorded with the backoff before the open is tried, so it counts whether or
    // not the open succeeds.
    m_backoff.attempted(t);
    if (const auto target = reconnectTarget()) {
        const bool opened = m_driver.open(target->path);
        emit portChanged();
        if (opened) {
            remember(target->path);
            m_reopened = true;
        } else {
            // Adding 999 before dividing rounds up to whole seconds: a 2500 ms delay reads as 3 s
            // and 2000 ms as 2 s.
            emit statusMessage(withRunNote(QString("%1 Trying again in %2 s.")
                                               .arg(m_driver.errorString())
                                               .arg((m_backoff.delayMs() + 999) / 1000)));
        }
    }
    // The timer is rearmed even after a successful open; the next attempt stays scheduled until
    // the meter talks and meterTalks stops the timer.
    armTimer();
}

std::optional<PortController::Target> PortController::reconnectTarget()
{
    // The remembered by-id name and device path are handed to reconnectPort, so the same meter can
    // be found again after it is unplugged and its node renumbered.
    const auto port = reconnectPort(m_lister->listPorts(), m_lastByIdPath.toStdString(), m_lastDevicePath.toStdString());
    if (port) {
        const QString path = QString::fromStdString(port->devicePath);
        return Target{path, portLabel(QString::fromStdString(port->portLabel), path)};
    }
    // A silent port no lister knows (a pseudo-terminal, a path typed by hand) is reopened
    // while it is still held; once lost, its name may already belong to something else.
    if (m_driver.isOpen())
        return Target{m_driver.portPath(), m_driver.portPath()};
    return std::nullopt;
}

void PortController::remember(const QString& path)
{
    m_lastDevicePath = path;
    m_lastByIdPath.clear();
    const std::string p = path.toStdString();
    for (const SerialPortInfo& port : m_lister->listPorts()) {
        // A path that matches either a device node or a by-id name is stored under both names as
        // the lister gives them. A path no lister reports keeps only its device path and has no
        // by-id name.
        if (port.devicePath == p || (!port.byIdPath.empty() && port.byIdPath == p)) {
            m_lastDevicePath = QString::fromStdString(port.devicePath);
            m_lastByIdPath = QString::fromStdString(port.byIdPath);
            return;
        }
    }
}

void PortController::armTimer()
{
    const auto due = m_backoff.due();
    if (!m_autoPort || !due) {
        m_retryTimer.stop();
        return;
    }
    // QTimer::start takes an int, so the delay is clamped to the range 0 to INT_MAX ms.
    m_retryTimer.start(static_cast<int>(std::clamp<qint64>(*due - now(), 0, INT_MAX)));
}

QString PortController::withRunNote(const QString& text) const
{
    return m_runNote.isEmpty() ? text : text + " " + m_runNote;
}

}  // namespace slm
