/*
 * Checks that a started HotplugWatcher emits deviceChanged once the kernel re-announces the first
 * listed serial port through its sysfs uevent file, and that stop ends watching; it skips when
 * watching cannot start, no port exists, the process is not root or the file cannot be written.
 */
#include "link/hotplug_watcher.h"

#include "link/udev_port_lister.h"
#include "link_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace slm {
namespace {

using namespace std::chrono_literals;

// Asks the kernel to announce an existing serial device again ("add"), as a replug would.
TEST(HotplugWatcher, ReportsAnAddedSerialDevice)
{
    HotplugWatcher watcher;
    if (!watcher.start())
        GTEST_SKIP() << watcher.errorString().toStdString();
    EXPECT_TRUE(watcher.isWatching());

    const auto ports = UdevPortLister().listPorts();
    if (ports.empty())
        GTEST_SKIP() << "no serial device to announce again";
    if (::geteuid() != 0)
        GTEST_SKIP() << "announcing a device needs root";
    std::ofstream uevent("/sys/class/tty/" + ports.front().portName + "/uevent");
    if (!uevent)
        GTEST_SKIP() << "cannot write the device's uevent file";

    int changes = 0;
    // Connected before "add" is written, so a signal raised by the announcement cannot be missed.
    QObject::connect(&watcher, &HotplugWatcher::deviceChanged, [&] { ++changes; });
    uevent << "add" << std::flush;
    if (!uevent)
        GTEST_SKIP() << "the kernel refused the uevent";
    // waitUntil spins the event loop, which lets the watcher's signal be delivered while the test
    // waits.
    EXPECT_TRUE(test::waitUntil([&] { return changes > 0; }, 2s));

    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
}

}  // namespace
}  // namespace slm
