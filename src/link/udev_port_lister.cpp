/*
 * Enumerates the tty devices known to libudev and turns each real serial port into a
 * SerialPortInfo. listPorts() scans the tty subsystem, skips devices with no parent, no device
 * node, no driver or a UART type of "0", then fills USB ids and strings from the nearest USB
 * device ancestor, the by-id link from byIdLink() and the display names from friendlyNameFor().
 * The udev handles live in unique_ptrs with UdevDeleter, so every early return and continue
 * releases them. The list is finally sorted by device path with naturalLess().
 */
#include "link/udev_port_lister.h"

#include "link/port_detection.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace slm {

namespace {

// One deleter type with an overload per handle, so a unique_ptr can release a context, an
// enumeration or a device with the matching unref call.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// Lower-cases every character, so an id read as "ABCD" comes out as "abcd" and compares equal to
// lower-case constants.
std::string lowerText(const char* s)
{
    std::string t = text(s);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
}

// The kernel driver behind a tty: the first ancestor with a driver, skipping the generic
// serial-core port devices that newer kernels put between a UART and its tty.
std::string driverOf(udev_device* tty)
{
    // Walks upward from the tty's parent; a serial-base device is passed over even if it has a
    // driver, and the first other ancestor with a driver decides.
    for (udev_device* d = udev_device_get_parent(tty); d != nullptr; d = udev_device_get_parent(d)) {
        if (text(udev_device_get_subsystem(d)) == "serial-base")
            continue;
        if (const char* driver = udev_device_get_driver(d))
            return driver;
    }
    return {};
}

std::string byIdLink(udev_device* tty, const std::string& devicePath)
{
    const std::string prefix = "/dev/serial/by-id/";
    // The udev database's own symlink list is checked first, and the first entry under the by-id
    // directory is returned as is.
    for (udev_list_entry* e = udev_device_get_devlinks_list_entry(tty); e != nullptr; e = udev_list_entry_get_next(e)) {
        const std::string link = text(udev_list_entry_get_name(e));
        if (link.compare(0, prefix.size(), prefix) == 0)
            return link;
    }
    // Without the udev database the links can still be found on disk.
    std::error_code ec;
    const std::filesystem::path dir(prefix);
    if (!std::filesystem::is_directory(dir, ec))
        return {};
    // The target and each link are resolved to canonical paths, so a link counts only if it leads
    // to the same node; among several matches the smallest name wins, which makes the result
    // independent of directory order.
    const auto target = std::filesystem::weakly_canonical(devicePath, ec);
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::error_code ec2;
        if (std::filesystem::weakly_canonical(entry.path(), ec2) == target && !ec2) {
            const std::string link = entry.path().string();
            if (best.empty() || link < best)
                best = link;
        }
    }
    return best;
}

// Natural order: digit runs compare by value.
bool naturalLess(const std::string& a, const std::string& b)
{
    // Example: ttyUSB2 against ttyUSB10 matches up to the digits, then the runs "2" and "10"
    // compare by length, 1 < 2, so ttyUSB2 sorts first. Leading zeros are stripped beforehand, so
    // "007" and "7" count as equal and comparison continues after them.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string na = a.substr(i, ie - i);
            std::string nb = b.substr(j, je - j);
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left is smaller, so ttyS sorts before ttyS0;
    // equal strings give false, as a strict ordering for std::sort needs.
    return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<SerialPortInfo> UdevPortLister::listPorts()
{
    std::vector<SerialPortInfo> ports;
    // Without a udev context or a successful scan the result is simply an empty list.
    std::unique_ptr<udev, UdevDeleter> u(udev_new());
    if (!u)
        return ports;
    std::unique_ptr<udev_enumerate, UdevDeleter> en(udev_enumerate_new(u.get()));
    if (!en || udev_enumerate_add_match_subsystem(en.get(), "tty") < 0 || udev_enumerate_scan_devices(en.get()) < 0)
        return ports;

    for (udev_list_entry* e = udev_enumerate_get_list_entry(en.get()); e != nullptr; e = udev_list_entry_get_next(e)) {
        std::unique_ptr<udev_device, UdevDeleter> dev(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(e)));
        if (!dev)
            continue;
        // Consoles and pseudo-terminals have no parent device.
        if (udev_device_get_parent(dev.get()) == nullptr)
            continue;
        // A device without a /dev node cannot be opened, so it is skipped.
        const char* node = udev_device_get_devnode(dev.get());
        if (node == nullptr)
            continue;

        SerialPortInfo info;
        info.portName = text(udev_device_get_sysname(dev.get()));
        info.devicePath = node;
        info.driver = driverOf(dev.get());
        if (info.driver.empty())
            continue;
        // On-board UART slots are registered whether or not a UART is there: type 0 is "unknown".
        if (const char* type = udev_device_get_sysattr_value(dev.get(), "type"); type != nullptr && std::strcmp(type, "0") == 0)
            continue;

        // Only ports below a USB device get ids and strings; for all others these fields stay
        // empty.
        if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device")) {
            info.vendorId = lowerText(udev_device_get_sysattr_value(usb, "idVendor"));
            info.productId = lowerText(udev_device_get_sysattr_value(usb, "idProduct"));
            info.manufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
            info.product = text(udev_device_get_sysattr_value(usb, "product"));
        }
        info.byIdPath = byIdLink(dev.get(), info.devicePath);
        info.friendlyName = friendlyNameFor(info);
        // rfind(" (") finds the last bracket, so "USB Serial (ttyUSB0)" gives "USB Serial"; with
        // no bracket, npos keeps the whole name.
        info.portDesc = info.friendlyName.substr(0, info.friendlyName.rfind(" ("));
        ports.push_back(std::move(info));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return naturalLess(a.devicePath, b.devicePath); });
    return ports;
}

}  // namespace slm
