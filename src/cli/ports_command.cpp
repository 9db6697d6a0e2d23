#include "cli/commands.h"

#include "cli/exit_codes.h"
#include "link/port_detection.h"
#include "link/udev_port_lister.h"

#include <cstdio>

namespace slm::cli {

const CommandHelp& portsHelp()
{
    static const CommandHelp help{
        .name = "ports",
        .summary = "list serial ports; the meter's bridge is marked *",
        .description = "Prints one line per serial port: its device path and its description. The port of the "
                       "meter's bridge (a CP210x USB to UART bridge) is marked with *; it is the one the desktop "
                       "program opens by itself. With no ports it says so on standard error and still succeeds.",
    };
    return help;
}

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
