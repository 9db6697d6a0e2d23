/*
 * Turns serial-port descriptions into display names and picks the meter's port among them. Every
 * choice rests on one rule in asBridge: a friendly name that starts with kBridgeName and has a
 * port designation after it. detectMeterPort, reconnectPort and formatPortList all apply that
 * rule. portPathFromUserText maps typed text to a /dev path, and asBridge falls back on it when an
 * entry has no device path.
 */
#include "link/port_detection.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace slm {

namespace {

constexpr const char* kCp210xProducts[] = {"ea60", "ea61", "ea63", "ea70", "ea71"};
// Upper bound for a numeric port; together with the three-digit limit in portPathFromUserText it
// keeps std::stoi far from overflow.
constexpr int kMaxPortNumber = 256;

std::string lower(std::string s)
{
    // Each char goes through unsigned char, because std::tolower is undefined for negative values
    // other than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s, const char* chars)
{
    // Strips any of the characters in chars from both ends; a string made only of them gives "".
    const auto first = s.find_first_not_of(chars);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(chars);
    // Example: trim("(COM12)", "(COM) ") finds '1' at index 4 and '2' at index 5, so it returns
    // substr(4, 2), which is "12".
    return s.substr(first, last - first + 1);
}

bool allDigits(const std::string& s)
{
    // An empty string counts as not all digits, so "" never becomes a port number.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::string bridgeFriendlyName(const std::string& portName)
{
    return std::string(kBridgeName) + " (" + portName + ")";
}

bool isCp210xBridge(const SerialPortInfo& port)
{
    // The kernel driver name decides on its own; the USB ids are only consulted when it differs.
    if (port.driver == "cp210x")
        return true;
    // Ids are compared in lower case, so "10C4" and "10c4" both match.
    if (lower(port.vendorId) != "10c4")
        return false;
    const std::string product = lower(port.productId);
    return std::any_of(std::begin(kCp210xProducts), std::end(kCp210xProducts),
                       [&](const char* id) { return product == id; });
}

std::string friendlyNameFor(const SerialPortInfo& port)
{
    if (isCp210xBridge(port))
        return bridgeFriendlyName(port.portName);
    std::string name;
    // When the product already begins with the manufacturer's name, only the product is used, so
    // the manufacturer is not shown twice.
    if (!port.manufacturer.empty() && !port.product.empty()
        && port.product.compare(0, port.manufacturer.size(), port.manufacturer) != 0)
        name = port.manufacturer + " " + port.product;
    else if (!port.product.empty())
        name = port.product;
    else if (!port.manufacturer.empty())
        name = port.manufacturer + " serial port";
    else if (port.driver == "cdc_acm")
        name = "USB modem / ACM serial port";
    else if (!port.vendorId.empty())
        name = "USB serial port";
    else
        name = "Serial port";
    return name + " (" + port.portName + ")";
}

namespace {

// The port as detection sees it: a bridge with a port designation, or nullopt.
std::optional<DetectedPort> asBridge(const SerialPortInfo& port)
{
    const std::size_t nameLength = std::strlen(kBridgeName);
    if (port.friendlyName.compare(0, nameLength, kBridgeName) != 0 || port.friendlyName.size() < nameLength)
        return std::nullopt;
    // Any of '(', 'C', 'O', 'M', ')' and blank is stripped from both ends: " (COM12)" gives "12"
    // and " (ttyUSB0)" gives "ttyUSB0".
    const std::string label = trim(port.friendlyName.substr(nameLength), "(COM) ");
    if (label.empty())
        return std::nullopt;
    std::string path = port.devicePath;
    if (path.empty()) {
        // A purely numeric label gets "COM" in front so that portPathFromUserText maps it to
        // /dev/ttyUSB<n>; a label like "ttyUSB0" goes under /dev.
        const auto fromLabel = portPathFromUserText(allDigits(label) ? "COM" + label : label);
        if (!fromLabel)
            return std::nullopt;
        path = *fromLabel;
    }
    return DetectedPort{path, label, port.byIdPath};
}

}  // namespace

std::optional<DetectedPort> detectMeterPort(const std::vector<SerialPortInfo>& ports)
{
    std::optional<DetectedPort> found;
    for (const SerialPortInfo& port : ports) {
        // Later matches overwrite earlier ones, so the last bridge in list order wins.
        if (auto bridge = asBridge(port))
            found = std::move(bridge);
    }
    return found;
}

std::optional<DetectedPort> reconnectPort(const std::vector<SerialPortInfo>& ports, const std::string& lastByIdPath,
                                          const std::string& lastDevicePath)
{
    if (!lastByIdPath.empty()) {
        for (const SerialPortInfo& port : ports) {
            if (port.byIdPath != lastByIdPath)
                continue;
            const auto bridge = asBridge(port);
            // A by-id match is returned even when its friendly name is not the bridge's, and it is
            // opened by the by-id path itself, not by the device node.
            return DetectedPort{port.byIdPath, bridge ? bridge->portLabel : port.portName, port.byIdPath};
        }
    }
    if (!lastDevicePath.empty()) {
        for (const SerialPortInfo& port : ports) {
            // A node that now carries another by-id name is another device.
            if (!lastByIdPath.empty() && !port.byIdPath.empty())
                continue;
            auto bridge = asBridge(port);
            if (bridge && bridge->devicePath == lastDevicePath)
                return bridge;
        }
    }
    // Steps 1 and 2 found nothing, so this picks a bridge with the ordinary detection rule.
    return detectMeterPort(ports);
}

std::string formatPortList(const std::vector<SerialPortInfo>& ports)
{
    const auto meter = detectMeterPort(ports);
    std::string out;
    for (const SerialPortInfo& port : ports) {
        // The mark compares device paths, so an entry whose path was derived from its label in
        // asBridge (empty devicePath) is not marked.
        const bool isMeter = meter && meter->devicePath == port.devicePath;
        out += isMeter ? '*' : ' ';
        out += ' ';
        out += port.devicePath;
        out += '\t';
        out += port.friendlyName;
        out += '\t';
        // "-" appears only when both ids are empty; with just one of them the line shows something
        // like "10c4:".
        out += port.vendorId.empty() && port.productId.empty() ? std::string("-") : port.vendorId + ":" + port.productId;
        out += '\n';
    }
    return out;
}

std::optional<std::string> portPathFromUserText(const std::string& text)
{
    const std::string t = trim(text, " \t\r\n");
    if (t.empty())
        return std::nullopt;
    // An absolute path is returned without any check.
    if (t.front() == '/')
        return t;
    std::string number = t;
    // The prefix is matched case-insensitively and blanks after it are dropped, so "com 12" leaves
    // "12".
    if (t.size() >= 3 && lower(t.substr(0, 3)) == "com")
        number = trim(t.substr(3), " \t");
    if (allDigits(number)) {
        // Example: "012" passes and maps to /dev/ttyUSB12; "0012" is four digits and "257" is
        // above 256, so both give nullopt.
        if (number.size() > 3 || std::stoi(number) > kMaxPortNumber)
            return std::nullopt;
        return "/dev/ttyUSB" + std::to_string(std::stoi(number));
    }
    // number differs from t only when a "COM" prefix was removed, so "COMx" or a bare "COM" ends
    // here.
    if (number != t)
        return std::nullopt;  // "COM" followed by something that is not a number
    const bool deviceName = std::all_of(t.begin(), t.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.';
    });
    // Example: "ttyACM0" gives "/dev/ttyACM0"; "3abc" starts with a digit and "a/b" contains '/',
    // so both are rejected.
    if (!deviceName || std::isalpha(static_cast<unsigned char>(t.front())) == 0)
        return std::nullopt;
    return "/dev/" + t;
}

}  // namespace slm
