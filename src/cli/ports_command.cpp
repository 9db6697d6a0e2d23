#include "cli/commands.h"

#include "cli/exit_codes.h"
#include "link/port_detection.h"
#include "link/udev_port_lister.h"

#include <cstdio>

namespace slm::cli {

// slmeter ports: lists the serial ports on stdout, the meter's bridge marked with '*'.
// No ports: a note on stderr, and still success.
int runPorts(const std::vector<std::string>& words)
{
    if (!words.empty())
        return usageError("ports", "takes no arguments");
    UdevPortLister lister;
    const auto ports = lister.listPorts();
    if (ports.empty()) {
        std::fputs("slmeter ports: no serial ports found\n", stderr);
        return kExitOk;
    }
    std::fputs(formatPortList(ports).c_str(), stdout);
    return kExitOk;
}

}  // namespace slm::cli
