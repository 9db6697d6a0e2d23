#pragma once

#include "link/serial_port_info.h"

#include <optional>
#include <string>
#include <vector>

namespace slm {

// The name at the start of the friendly name of the meter's USB-to-UART bridge.
inline constexpr const char* kBridgeName = "Silicon Labs CP210x USB to UART Bridge";

// "Silicon Labs CP210x USB to UART Bridge (<portName>)".
std::string bridgeFriendlyName(const std::string& portName);

// True for a CP210x bridge: kernel driver cp210x, or USB vendor 10c4 with a CP210x product id.
bool isCp210xBridge(const SerialPortInfo& port);

// The friendly name a lister gives a port: the bridge name for a CP210x bridge, otherwise
// the USB manufacturer and product, or a generic name, each followed by " (<portName>)".
std::string friendlyNameFor(const SerialPortInfo& port);

struct DetectedPort {
    std::string devicePath;  // the port to open
    std::string portLabel;   // what followed the bridge name, trimmed of "(COM) ": "ttyUSB0", "12"
    std::string byIdPath;    // the port's stable /dev/serial/by-id name, or "" when it has none
};

// The meter's port among ports: the LAST entry whose friendly name starts with exactly
// kBridgeName and has a port designation after it. Entries with nothing after the bridge
// name designate no port and are skipped. An entry without a device path takes the path
// that portPathFromUserText gives its designation ("(COM12)" -> /dev/ttyUSB12).
std::optional<DetectedPort> detectMeterPort(const std::vector<SerialPortInfo>& ports);

// The port to reopen in Auto mode for the meter last opened as lastDevicePath, whose by-id
// name was lastByIdPath ("" when it had none):
//  1. the listed port with that by-id name, to be opened by that name: the name follows the
//     meter to whatever device node the kernel gave it when it came back;
//  2. else lastDevicePath when it is still listed as the meter's bridge (detection's rule)
//     and does not carry a different by-id name;
//  3. else what detectMeterPort picks (a newly plugged bridge).
// A by-id name or device path that is no longer listed is never reopened blindly: another
// device may have taken it. nullopt when nothing qualifies.
std::optional<DetectedPort> reconnectPort(const std::vector<SerialPortInfo>& ports, const std::string& lastByIdPath,
                                          const std::string& lastDevicePath);

// The listing of "slmeter ports": one line per port, "<mark> <devicePath>\t<friendlyName>\t
// <vendorId>:<productId>" (or "-" for a port without USB ids), each ending in a newline. The
// mark is '*' for the port detectMeterPort picks and a blank for the others.
std::string formatPortList(const std::vector<SerialPortInfo>& ports);

// A port the user typed: a full path ("/dev/ttyACM0") as is; "COM n", "COMn" or a plain
// number n (0..256) as /dev/ttyUSB<n>; a bare device name ("ttyUSB3": a letter, then
// letters, digits, '_', '-' or '.') under /dev.
// Surrounding blanks are ignored. nullopt for anything else.
std::optional<std::string> portPathFromUserText(const std::string& text);

}  // namespace slm
