#pragma once

#include "link/serial_port_info.h"

#include <vector>

namespace slm {

// Lists the machine's serial ports. Implementations: UdevPortLister; tests feed fakes.
class PortLister {
public:
    virtual ~PortLister() = default;

    // The ports in a stable order (detection takes the last bridge in this order).
    // An enumeration failure gives an empty list.
    virtual std::vector<SerialPortInfo> listPorts() = 0;
};

}  // namespace slm
