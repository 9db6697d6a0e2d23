#pragma once

#include "link/port_lister.h"

namespace slm {

// Lists the real serial ports of the tty subsystem through libudev: USB serial adapters,
// CDC ACM devices and on-board UARTs that exist (8250 ports whose type is not "unknown").
// Virtual consoles, pseudo-terminals and unused legacy ttyS slots are left out. Entries are
// sorted by device path in natural order (ttyUSB2 before ttyUSB10).
class UdevPortLister : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override;
};

}  // namespace slm
