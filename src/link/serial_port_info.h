#pragma once

#include <string>

namespace slm {

// One serial port of the machine, as listed by a PortLister.
struct SerialPortInfo {
    std::string devicePath;    // the path to open, e.g. /dev/ttyUSB0
    std::string byIdPath;      // its stable /dev/serial/by-id name, or "" when there is none
    std::string portName;      // the kernel's short name, e.g. ttyUSB0
    std::string friendlyName;  // what the user sees; the meter's bridge starts with kBridgeName
    std::string portDesc;      // friendlyName without its trailing " (<port>)"
    std::string vendorId;      // USB vendor id, four lower-case hex digits, or "" for non-USB ports
    std::string productId;     // USB product id, four lower-case hex digits, or ""
    std::string driver;        // kernel driver: cp210x, cdc_acm, ftdi_sio, serial8250, ...
    std::string manufacturer;  // USB manufacturer string, or ""
    std::string product;       // USB product string, or ""

    bool operator==(const SerialPortInfo&) const = default;
};

}  // namespace slm
