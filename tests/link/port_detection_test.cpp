/*
 * Table-driven tests of the port helpers: choosing the meter's bridge from an enumerated list,
 * turning text a user typed into a device path, classifying and naming enumerated USB ports,
 * choosing what to reopen after a loss, and rendering a port listing. Small builders fill a
 * SerialPortInfo with just the fields a case needs and leave the rest default. Each parameterised
 * suite names its instances after the case's name field. ReconnectPort runs a plain loop instead,
 * tagging each failure with the case's name.
 */
#include "link/port_detection.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

// Builds a port that carries only a device path and a friendly name, the two fields the detection
// cases set.
SerialPortInfo entry(const std::string& path, const std::string& friendlyName)
{
    SerialPortInfo p;
    p.devicePath = path;
    p.friendlyName = friendlyName;
    return p;
}

// One detection case. path is nullopt when nothing may be chosen. label is the expected portLabel:
// the text inside the trailing parentheses with any COM prefix removed, so "(COM12)" gives "12"
// and "(ttyUSB0)" gives "ttyUSB0".
struct DetectCase {
    const char* name;
    std::vector<SerialPortInfo> ports;
    std::optional<std::string> path;   // expected device path
    std::string label;
};

class DetectMeterPort : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectMeterPort, PicksTheLastBridgeInListOrder)
{
    const auto found = detectMeterPort(GetParam().ports);
    ASSERT_EQ(found.has_value(), GetParam().path.has_value());
    if (found) {
        EXPECT_EQ(found->devicePath, *GetParam().path);
        EXPECT_EQ(found->portLabel, GetParam().label);
    }
}

// Held as a std::string so the cases can append a port suffix with +.
const std::string kBridge = kBridgeName;

// Among bridges the last one listed wins, ttyUSB12 over ttyUSB7. The name must match in full,
// letter case included, and be followed by a port in parentheses. Other devices are ignored. A
// bridge with no device path maps COM n to /dev/ttyUSBn, so COM5 gives /dev/ttyUSB5.
INSTANTIATE_TEST_SUITE_P(
    Lists, DetectMeterPort,
    ::testing::Values(
        DetectCase{"Empty", {}, std::nullopt, ""},
        DetectCase{"TwoBridgesLaterWins",
                   {entry("/dev/ttyUSB7", kBridge + " (COM7)"), entry("/dev/ttyUSB12", kBridge + " (COM12)")},
                   "/dev/ttyUSB12", "12"},
        DetectCase{"LinuxNames",
                   {entry("/dev/ttyUSB0", kBridge + " (ttyUSB0)"), entry("/dev/ttyS0", "Serial port (ttyS0)")},
                   "/dev/ttyUSB0", "ttyUSB0"},
        DetectCase{"NothingAfterTheName", {entry("/dev/ttyUSB3", kBridge)}, std::nullopt, ""},
        // A bare bridge name designates no port: it does not hide an earlier real one.
        DetectCase{"BareNameAfterARealOne",
                   {entry("/dev/ttyUSB1", kBridge + " (ttyUSB1)"), entry("/dev/ttyUSB2", kBridge)},
                   "/dev/ttyUSB1", "ttyUSB1"},
        DetectCase{"OthersIgnored",
                   {entry("/dev/ttyACM0", "Arduino Uno (ttyACM0)"), entry("/dev/ttyUSB0", "FTDI FT232R (ttyUSB0)"),
                    entry("/dev/ttyS0", "Serial port (ttyS0)")},
                   std::nullopt, ""},
        DetectCase{"CaseMatters", {entry("/dev/ttyUSB0", "silicon labs CP210x USB to UART Bridge (ttyUSB0)")},
                   std::nullopt, ""},
        DetectCase{"PrefixOfTheNameIsNotEnough", {entry("/dev/ttyUSB0", "Silicon Labs CP210x USB to UART (ttyUSB0)")},
                   std::nullopt, ""},
        DetectCase{"ComNumberWithoutPath", {entry("", kBridge + " (COM5)")}, "/dev/ttyUSB5", "5"},
        DetectCase{"BridgeAmongOthers",
                   {entry("/dev/ttyS0", "Serial port (ttyS0)"), entry("/dev/ttyUSB4", kBridge + " (ttyUSB4)"),
                    entry("/dev/ttyACM0", "Arduino Uno (ttyACM0)")},
                   "/dev/ttyUSB4", "ttyUSB4"}),
    [](const auto& info) { return std::string(info.param.name); });

// path is the expected result, or nullopt when the text must be rejected.
struct UserTextCase {
    const char* name;
    std::string text;
    std::optional<std::string> path;
};

class PortPathFromUserText : public ::testing::TestWithParam<UserTextCase> {};

TEST_P(PortPathFromUserText, MapsComNumbersAndAcceptsPaths)
{
    EXPECT_EQ(portPathFromUserText(GetParam().text), GetParam().path);
}

// COM is matched in any letter case, with or without a space, and a bare number is trimmed.
// Numbers 0 to 256 map to /dev/ttyUSBn; COM257 is refused. A path under /dev is kept unchanged and
// a bare device name gets /dev/ in front. COM without digits, letters after COM, a minus sign, a
// relative path and blank text all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, PortPathFromUserText,
    ::testing::Values(UserTextCase{"ComWithSpace", "COM 3", "/dev/ttyUSB3"},
                      UserTextCase{"ComJoined", "COM12", "/dev/ttyUSB12"},
                      UserTextCase{"LowerCase", "com7", "/dev/ttyUSB7"},
                      UserTextCase{"Zero", "COM0", "/dev/ttyUSB0"},
                      UserTextCase{"PlainNumber", " 256 ", "/dev/ttyUSB256"},
                      UserTextCase{"TooLarge", "COM257", std::nullopt},
                      UserTextCase{"FullPath", "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0",
                                   "/dev/serial/by-id/usb-Silicon_Labs_CP2102-if00-port0"},
                      UserTextCase{"DeviceName", "ttyACM0", "/dev/ttyACM0"},
                      UserTextCase{"ComWithoutNumber", "COM", std::nullopt},
                      UserTextCase{"ComWithLetters", "COMx", std::nullopt},
                      UserTextCase{"Negative", "-1", std::nullopt},
                      UserTextCase{"Climbing", "../etc/passwd", std::nullopt},
                      UserTextCase{"Blank", "   ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// bridge is what isCp210xBridge must answer; friendlyName is the name friendlyNameFor must
// produce.
struct NameCase {
    const char* name;
    SerialPortInfo port;
    bool bridge;
    std::string friendlyName;
};

// Builds an enumerated port named ttyUSB0 with no device path; an empty string marks an id, driver
// or text as absent.
SerialPortInfo usb(const char* vid, const char* pid, const char* driver, const char* manufacturer, const char* product)
{
    SerialPortInfo p;
    p.portName = "ttyUSB0";
    p.vendorId = vid;
    p.productId = pid;
    p.driver = driver;
    p.manufacturer = manufacturer;
    p.product = product;
    return p;
}

class FriendlyNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FriendlyNames, BridgeGetsTheBridgeNameOthersTheirOwn)
{
    EXPECT_EQ(isCp210xBridge(GetParam().port), GetParam().bridge);
    EXPECT_EQ(friendlyNameFor(GetParam().port), GetParam().friendlyName);
}

// A port is a bridge when it has the bridge's vendor and product ids, compared in any letter case,
// or when it uses the bridge driver alone; the same vendor with another product is not enough.
// Other ports get manufacturer plus product, or just the product when it already starts with the
// manufacturer. Without those texts they get a modem label for cdc_acm or a plain serial-port
// label. Every expected name ends with the port name in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Ports, FriendlyNames,
    ::testing::Values(
        NameCase{"Cp2102", usb("10c4", "ea60", "cp210x", "Silicon Labs", "CP2102 USB to UART Bridge Controller"), true,
                 "Silicon Labs CP210x USB to UART Bridge (ttyUSB0)"},
        NameCase{"VendorAndProductWithoutDriver", usb("10C4", "EA60", "", "", ""), true,
                 "Silicon Labs CP210x USB to UART Bridge (ttyUSB0)"},
        NameCase{"DriverAlone", usb("1234", "5678", "cp210x", "", ""), true,
                 "Silicon Labs CP210x USB to UART Bridge (ttyUSB0)"},
        NameCase{"OtherSiliconLabsProduct", usb("10c4", "8a2a", "cdc_acm", "Silicon Labs", "Debug Adapter"), false,
                 "Silicon Labs Debug Adapter (ttyUSB0)"},
        NameCase{"Ftdi", usb("0403", "6001", "ftdi_sio", "FTDI", "FT232R USB UART"), false,
                 "FTDI FT232R USB UART (ttyUSB0)"},
        NameCase{"ProductNamesMaker", usb("2341", "0043", "cdc_acm", "Arduino", "Arduino Uno"), false,
                 "Arduino Uno (ttyUSB0)"},
        NameCase{"AcmWithoutStrings", usb("2341", "0043", "cdc_acm", "", ""), false,
                 "USB modem / ACM serial port (ttyUSB0)"},
        NameCase{"OnBoard", usb("", "", "serial", "", ""), false, "Serial port (ttyUSB0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cuts the first five characters, "/dev/", from the path, so "/dev/ttyUSB1" gives port name
// "ttyUSB1". Paths passed in must start with /dev/. An empty byId gives a bridge with no stable
// name.
SerialPortInfo bridge(const std::string& path, const std::string& byId)
{
    SerialPortInfo p = entry(path, kBridgeName + std::string(" (") + path.substr(5) + ")");
    p.portName = path.substr(5);
    p.byIdPath = byId;
    return p;
}

// The meter last opened was /dev/ttyUSB0, by-id name kMeterId.
const std::string kMeterId = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
// Differs from kMeterId only in one group of digits, so a match has to compare the whole name.
const std::string kOtherId = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0002-if00-port0";

// Each case calls reconnectPort with the last by-id name and the last node /dev/ttyUSB0. A bridge
// with the same by-id name wins, even over a later bridge. Without a last by-id name, the old node
// is kept if it still holds a bridge. A bridge with a different by-id name on the old node is not
// kept. Otherwise the answer is detection's: the last bridge listed, or nullopt when there is
// none.
TEST(ReconnectPort, PrefersTheSameMeterByItsStableName)
{
    struct Case {
        const char* name;
        std::vector<SerialPortInfo> ports;
        std::string lastById;
        std::optional<std::string> open;  // expected path to open
        std::string byId;                 // expected by-id name of the choice
    };
    const Case cases[] = {
        {"the meter came back on a new node, another bridge listed after it",
         {bridge("/dev/ttyUSB1", kMeterId), bridge("/dev/ttyUSB2", kOtherId)}, kMeterId, kMeterId, kMeterId},
        {"the meter came back, a plain port listed after it",
         {bridge("/dev/ttyUSB3", kMeterId), entry("/dev/ttyS0", "Serial port (ttyS0)")}, kMeterId, kMeterId, kMeterId},
        {"another meter took the old node: it is not taken for the meter, detection decides",
         {bridge("/dev/ttyUSB0", kOtherId), bridge("/dev/ttyUSB1", "")}, kMeterId, "/dev/ttyUSB1", ""},
        {"the old node is still the meter's bridge without a by-id name",
         {bridge("/dev/ttyUSB0", ""), bridge("/dev/ttyUSB5", "")}, "", "/dev/ttyUSB0", ""},
        {"the old node now belongs to another kind of device: a new bridge is detected instead",
         {entry("/dev/ttyUSB0", "FTDI FT232R USB UART (ttyUSB0)"), bridge("/dev/ttyUSB1", "")}, "", "/dev/ttyUSB1", ""},
        {"a different bridge with another name: detection's choice",
         {bridge("/dev/ttyUSB4", kOtherId)}, kMeterId, "/dev/ttyUSB4", kOtherId},
        {"nothing listed", {}, kMeterId, std::nullopt, ""},
        {"only other kinds of ports", {entry("/dev/ttyUSB0", "FTDI FT232R USB UART (ttyUSB0)")}, kMeterId, std::nullopt, ""},
    };
    // Every choice must also carry a non-empty portLabel, whichever rule picked it.
    for (const Case& c : cases) {
        const auto found = reconnectPort(c.ports, c.lastById, "/dev/ttyUSB0");
        ASSERT_EQ(found.has_value(), c.open.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->devicePath, *c.open) << c.name;
        EXPECT_EQ(found->byIdPath, c.byId) << c.name;
        EXPECT_FALSE(found->portLabel.empty()) << c.name;
    }
}

// Each line holds a marker, the path, the friendly name, and vendor:product or "-" when there are
// no ids, joined by tabs. Both bridges carry ids, yet only the one detection would pick, the later
// one, gets "* ". An empty list gives an empty string.
TEST(FormatPortList, MarksTheMetersBridgeAndListsIds)
{
    SerialPortInfo s0 = entry("/dev/ttyS0", "Serial port (ttyS0)");
    SerialPortInfo b1 = entry("/dev/ttyUSB0", kBridge + " (ttyUSB0)");
    b1.vendorId = "10c4";
    b1.productId = "ea60";
    SerialPortInfo b2 = entry("/dev/ttyUSB1", kBridge + " (ttyUSB1)");
    b2.vendorId = "10c4";
    b2.productId = "ea60";
    EXPECT_EQ(formatPortList({s0, b1, b2}),
              "  /dev/ttyS0\tSerial port (ttyS0)\t-\n"
              "  /dev/ttyUSB0\tSilicon Labs CP210x USB to UART Bridge (ttyUSB0)\t10c4:ea60\n"
              "* /dev/ttyUSB1\tSilicon Labs CP210x USB to UART Bridge (ttyUSB1)\t10c4:ea60\n");
    EXPECT_EQ(formatPortList({}), "");
}

}  // namespace
}  // namespace slm
