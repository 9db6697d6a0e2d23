/*
 * Sets up a libudev netlink monitor limited to the tty subsystem and watches its socket with a
 * QSocketNotifier owned by this object. When the socket is readable, every queued device event is
 * read, and deviceChanged() is emitted once per batch that holds at least one add or remove.
 * start() always calls stop() first, so calling it again replaces the earlier monitor. stop()
 * releases the notifier, the monitor and the udev context, and the destructor calls it.
 */
#include "link/hotplug_watcher.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

#include <unistd.h>

namespace slm {

HotplugWatcher::HotplugWatcher(QObject* parent)
    : QObject(parent)
{
}

HotplugWatcher::~HotplugWatcher()
{
    stop();
}

bool HotplugWatcher::start()
{
    stop();
    m_errorString.clear();
    m_udev = udev_new();
    if (!m_udev) {
        m_errorString = QStringLiteral("libudev is not available");
        return false;
    }
    // The presence of the udev control socket is taken to mean the daemon is running; without it,
    // raw kernel events are used instead.
    const char* source = ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    m_monitor = udev_monitor_new_from_netlink(m_udev, source);
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        m_errorString = QStringLiteral("cannot watch for device changes (netlink %1 monitor)").arg(QString::fromLatin1(source));
        // Releases whatever was already created, so isWatching() is false after a failed start.
        stop();
        return false;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HotplugWatcher::readEvents);
    return true;
}

void HotplugWatcher::stop()
{
    // The notifier goes before the monitor is unreferenced, so it never watches a socket that has
    // been closed.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_monitor) {
        udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
    }
    if (m_udev) {
        udev_unref(m_udev);
        m_udev = nullptr;
    }
}

void HotplugWatcher::readEvents()
{
    bool changed = false;
    // The monitor socket is non-blocking: drain every queued event, report once.
    while (udev_device* dev = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(dev);
        // Other actions, such as change or bind, do not count; a null action is skipped.
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            changed = true;
        udev_device_unref(dev);
    }
    if (changed)
        emit deviceChanged();
}

}  // namespace slm
