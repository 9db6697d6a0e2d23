#pragma once

// A simulated meter behind a fake port listing: the test unplugs it (hang-up) and plugs it
// back in (a new pseudo-terminal, listed as the meter's bridge, optionally behind a stable
// by-id name that follows it), as udev would show a real meter.
#include "link/port_detection.h"
#include "link/port_lister.h"
#include "sim/meter_simulator.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace slm::test {

struct ListedPorts {
    std::vector<SerialPortInfo> ports;
    int listings = 0;
};

class FakePortLister : public PortLister {
public:
    explicit FakePortLister(std::shared_ptr<ListedPorts> ports) : m_ports(std::move(ports)) {}
    std::vector<SerialPortInfo> listPorts() override
    {
        ++m_ports->listings;
        return m_ports->ports;
    }

private:
    std::shared_ptr<ListedPorts> m_ports;
};

inline SerialPortInfo bridgePort(const std::string& devicePath, const std::string& byIdPath = {})
{
    SerialPortInfo p;
    p.devicePath = devicePath;
    p.byIdPath = byIdPath;
    p.portName = devicePath.substr(devicePath.rfind('/') + 1);
    p.driver = "cp210x";
    p.friendlyName = bridgeFriendlyName(p.portName);
    return p;
}

class PluggableMeter {
public:
    explicit PluggableMeter(bool withById, SimulatorOptions options = fastOptions())
        : m_sim(std::move(options)), m_withById(withById)
    {
        if (m_withById)
            m_byId = m_dir.filePath("usb-Silicon_Labs_CP2102_0001-if00-port0").toStdString();
    }

    static SimulatorOptions fastOptions()
    {
        SimulatorOptions o;
        o.framesPerSecond = 100;
        o.profile = LevelProfile::constant(61.5);
        return o;
    }

    // Plugs the meter in: a new terminal, listed (last) as the meter's bridge.
    bool plugIn(std::string* error)
    {
        if (!m_sim.start(error))
            return false;
        if (m_withById) {
            std::error_code ec;
            std::filesystem::remove(m_byId, ec);
            std::filesystem::create_symlink(m_sim.slavePath(), m_byId, ec);
            if (ec) {
                *error = ec.message();
                return false;
            }
        }
        m_ports->ports.push_back(bridgePort(m_sim.slavePath(), m_byId));
        return true;
    }

    // Pulls the cable: the terminal hangs up, the listing forgets it and the by-id name goes.
    void unplug()
    {
        const std::string path = m_sim.slavePath();
        m_sim.hangUp();
        std::erase_if(m_ports->ports, [&](const SerialPortInfo& p) { return p.devicePath == path; });
        if (m_withById) {
            std::error_code ec;
            std::filesystem::remove(m_byId, ec);
        }
    }

    std::unique_ptr<PortLister> lister() { return std::make_unique<FakePortLister>(m_ports); }
    ListedPorts& listed() { return *m_ports; }
    MeterSimulator& sim() { return m_sim; }
    const std::string& byIdPath() const { return m_byId; }
    QString byId() const { return QString::fromStdString(m_byId); }
    QString path() const { return QString::fromStdString(m_sim.slavePath()); }

private:
    MeterSimulator m_sim;
    bool m_withById;
    QTemporaryDir m_dir;
    std::string m_byId;
    std::shared_ptr<ListedPorts> m_ports = std::make_shared<ListedPorts>();
};

}  // namespace slm::test
