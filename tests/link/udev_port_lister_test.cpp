#include "link/udev_port_lister.h"

#include "link/port_detection.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace slm {
namespace {

// What the machine has cannot be known in advance: check that whatever is listed is a
// real serial port described consistently.
TEST(UdevPortLister, ListsRealSerialDevicesConsistently)
{
    UdevPortLister lister;
    const auto ports = lister.listPorts();
    if (ports.empty())
        GTEST_SKIP() << "this machine has no serial ports";
    for (const SerialPortInfo& p : ports) {
        SCOPED_TRACE(p.devicePath);
        struct stat st {};
        ASSERT_EQ(::stat(p.devicePath.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(p.devicePath, "/dev/" + p.portName);
        EXPECT_FALSE(p.driver.empty());
        EXPECT_EQ(p.friendlyName, friendlyNameFor(p));
        EXPECT_EQ(p.friendlyName, p.portDesc + " (" + p.portName + ")");
        EXPECT_EQ(p.portName.rfind("pts", 0), std::string::npos) << "pseudo-terminals are not serial ports";
        EXPECT_NE(p.portName, "console");
        EXPECT_NE(p.portName, "ptmx");
        EXPECT_EQ(p.portName.find("tty", 0), 0u);
        if (!p.byIdPath.empty()) {
            EXPECT_EQ(p.byIdPath.rfind("/dev/serial/by-id/", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace slm
