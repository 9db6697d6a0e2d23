#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace slm {

// Watches the tty subsystem for serial devices being added or removed (a meter plugged in
// or pulled out) and emits deviceChanged() on the owner thread for each such event.
// Listens to the udev daemon's events when it runs (device links are then in place), and
// to the kernel's otherwise.
class HotplugWatcher : public QObject {
    Q_OBJECT

public:
    explicit HotplugWatcher(QObject* parent = nullptr);
    ~HotplugWatcher() override;

    // Starts watching. False when no monitor could be set up; errorString() says why.
    bool start();
    void stop();
    bool isWatching() const { return m_monitor != nullptr; }
    QString errorString() const { return m_errorString; }

signals:
    void deviceChanged();

private:
    void readEvents();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QString m_errorString;
};

}  // namespace slm
