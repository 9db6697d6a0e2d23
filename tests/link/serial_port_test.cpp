/*
 * Tests SerialPort, which opens a serial device in raw mode for one user at a time and reports a
 * failed open as an OpenError with a message naming the path. The static toTermios maps a
 * LineSettings value onto a termios structure or refuses it with a reason, and it is tested with
 * no device at all. The settings are baud rate, parity code, data bits, stop-bit code and flow
 * code. The device tests open the slave of a pseudo-terminal pair, read the applied settings back
 * with tcgetattr, and check flushing, exclusive use and error reporting.
 */
#include "link/serial_port.h"

#include "link_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

namespace slm {
namespace {

// Every bit in a Set mask must be set and every bit in a Clear mask clear; a zero mask checks
// nothing.
struct TermiosCase {
    const char* name;
    LineSettings settings;
    speed_t speed;
    tcflag_t cflagSet;    // must be set
    tcflag_t cflagClear;  // must be clear
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

// Builds LineSettings from raw codes in field order, so the cases can use codes that no named
// constant covers.
LineSettings settings(int baud, int parity, int dataBits, int stopBits, int flow)
{
    return LineSettings{baud, parity, dataBits, stopBits, flow};
}

class SerialPortTermios : public ::testing::TestWithParam<TermiosCase> {};

TEST_P(SerialPortTermios, MapsTheLineSettingCodes)
{
    const TermiosCase& c = GetParam();
    termios t{};
    // The structure starts out holding flags that raw mode must remove, which shows that toTermios
    // clears them rather than relying on a zeroed structure.
    t.c_iflag = ICRNL | IXANY;  // what a fresh terminal may carry and raw mode must clear
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_cflag = CRTSCTS | PARENB;
    std::string reason;
    ASSERT_TRUE(SerialPort::toTermios(c.settings, t, &reason)) << reason;
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u);
    // Every accepted setting also turns on the receiver and ignores modem-control lines. It turns
    // off canonical input, echo, signal keys, CR-to-NL mapping, restart on any character and
    // output processing.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXANY), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // In termios terms, a read returns once 20 bytes have arrived, or 0.1 s after the last byte
    // when no more follow.
    EXPECT_EQ(t.c_cc[VMIN], 20);
    EXPECT_EQ(t.c_cc[VTIME], 1);
    // With software flow control, the start and stop characters are the standard XON (0x11) and
    // XOFF (0x13).
    if (c.iflagSet & IXON) {
        EXPECT_EQ(t.c_cc[VSTART], 0x11);
        EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
}

// The cases pin down the codes. Parity: 0 even, 1 mark, 2 none, 3 odd, 4 space. Stop bits: 0 one;
// 1 one and a half, which becomes two since termios can only set one or two; 2 two. Flow: 0 none,
// 1 RTS/CTS, 5 XON/XOFF. The meter's settings are 9600 baud, 8 bits, no parity, one stop bit and
// no flow control.
INSTANTIATE_TEST_SUITE_P(
    Codes, SerialPortTermios,
    ::testing::Values(
        TermiosCase{"Meter", LineSettings::meter(), B9600, CS8, PARENB | CSTOPB | CRTSCTS | CMSPAR, 0, IXON | IXOFF},
        TermiosCase{"Even7", settings(19200, 0, 7, 0, 0), B19200, CS7 | PARENB, PARODD | CMSPAR | CSTOPB, 0, 0},
        TermiosCase{"Mark", settings(9600, 1, 8, 0, 0), B9600, PARENB | PARODD | CMSPAR, 0, 0, 0},
        TermiosCase{"Odd", settings(9600, 3, 8, 0, 0), B9600, PARENB | PARODD, CMSPAR, 0, 0},
        TermiosCase{"Space", settings(9600, 4, 8, 0, 0), B9600, PARENB | CMSPAR, PARODD, 0, 0},
        TermiosCase{"OneAndHalfStopIsTwo", settings(4800, 2, 8, 1, 0), B4800, CSTOPB, 0, 0, 0},
        TermiosCase{"TwoStop5Bits", settings(115200, 2, 5, 2, 0), B115200, CSTOPB | CS5, 0, 0, 0},
        TermiosCase{"CtsRts", settings(9600, 2, 8, 0, 1), B9600, CRTSCTS, 0, 0, IXON | IXOFF},
        TermiosCase{"XonXoff", settings(9600, 2, 8, 0, 5), B9600, 0, CRTSCTS, IXON | IXOFF, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    LineSettings settings;
    const char* reason;
};

class SerialPortRefuses : public ::testing::TestWithParam<RefusedCase> {};

// The reason must name the value that was refused, for example "baud rate 12345".
TEST_P(SerialPortRefuses, CodesTermiosCannotExpress)
{
    termios t{};
    std::string reason;
    EXPECT_FALSE(SerialPort::toTermios(GetParam().settings, t, &reason));
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

// Besides out-of-range values, flow codes 2, 3 and 4 (the CtsDtr, DsrRts and DsrDtr cases) are
// refused as not supported.
INSTANTIATE_TEST_SUITE_P(Codes, SerialPortRefuses,
                         ::testing::Values(RefusedCase{"Baud", settings(12345, 2, 8, 0, 0), "baud rate 12345"},
                                           RefusedCase{"Parity", settings(9600, 5, 8, 0, 0), "parity code 5"},
                                           RefusedCase{"DataBits", settings(9600, 2, 9, 0, 0), "data bits 9"},
                                           RefusedCase{"StopBits", settings(9600, 2, 8, 3, 0), "stop-bit code 3"},
                                           RefusedCase{"CtsDtr", settings(9600, 2, 8, 0, 2), "not supported"},
                                           RefusedCase{"DsrRts", settings(9600, 2, 8, 0, 3), "not supported"},
                                           RefusedCase{"DsrDtr", settings(9600, 2, 8, 0, 4), "not supported"},
                                           RefusedCase{"Flow", settings(9600, 2, 8, 0, 6), "flow-control code 6"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SerialPortDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_pty.ok())
            GTEST_SKIP() << "no pseudo-terminal available on this machine";
    }
    test::PtyPair m_pty;
};

TEST_F(SerialPortDevice, OpensRawAndAppliesTheSettings)
{
    SerialPort port;
    // 38400 baud with two stop bits and XON/XOFF differs from the meter's settings, so the values
    // read back show these were applied.
    ASSERT_TRUE(port.open(m_pty.slavePath(), LineSettings{38400, LineSettings::kParityNone, 8,
                                                          LineSettings::kStopBitsTwo, LineSettings::kFlowXonXoff}))
        << port.errorString();
    termios t{};
    // Reads the settings back from the open descriptor instead of trusting what was asked for.
    ASSERT_EQ(::tcgetattr(port.fd(), &t), 0);
    // A pseudo-terminal keeps the rate, stop bits, flow control and timing as set.
    EXPECT_EQ(cfgetospeed(&t), B38400);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 20);
    EXPECT_EQ(t.c_cc[VTIME], 1);
    EXPECT_EQ(port.error(), SerialPort::OpenError::None);
}

TEST_F(SerialPortDevice, OpeningEmptiesWhatWaitedInTheQueue)
{
    // Five bytes are already waiting before the port is opened.
    ASSERT_EQ(::write(m_pty.master(), "stale", 5), 5);
    SerialPort port;
    ASSERT_TRUE(port.open(m_pty.slavePath(), LineSettings::meter())) << port.errorString();
    char buf[16];
    // The read fails with EAGAIN instead of returning "stale": the open threw the bytes away, and
    // the descriptor does not block.
    EXPECT_EQ(::read(port.fd(), buf, sizeof buf), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(SerialPortDevice, SecondOpenIsRefusedAsInUseUntilTheFirstCloses)
{
    SerialPort first;
    ASSERT_TRUE(first.open(m_pty.slavePath(), LineSettings::meter())) << first.errorString();
    SerialPort second;
    // While the first port is open, the second open fails as Busy, with the path and the cause in
    // the message.
    EXPECT_FALSE(second.open(m_pty.slavePath(), LineSettings::meter()));
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(second.error(), SerialPort::OpenError::Busy);
    EXPECT_NE(second.errorString().find(m_pty.slavePath()), std::string::npos);
    EXPECT_NE(second.errorString().find("in use by another program"), std::string::npos) << second.errorString();

    first.close();
    first.close();  // closing twice is harmless
    // Once the first port is closed, the same object that was refused can open.
    EXPECT_TRUE(second.open(m_pty.slavePath(), LineSettings::meter())) << second.errorString();
}

TEST_F(SerialPortDevice, ClosingClearsTheExclusiveFlagForOtherUsers)
{
    {
        // Closed by its destructor when the block ends.
        SerialPort port;
        ASSERT_TRUE(port.open(m_pty.slavePath(), LineSettings::meter()));
    }
    // The pair's own slave descriptor kept the terminal alive: TIOCEXCL would still bind
    // non-root openers if it had been left set.
    int excl = 0;
    // TIOCGEXCL reads the terminal's exclusive-mode flag; 0 means other users may open it.
    ASSERT_EQ(::ioctl(m_pty.slaveFd(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 0);
}

struct OpenErrorCase {
    const char* name;
    const char* path;
    SerialPort::OpenError error;
    const char* message;
};

class SerialPortOpenErrors : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(SerialPortOpenErrors, NameTheDeviceAndTheReason)
{
    SerialPort port;
    EXPECT_FALSE(port.open(GetParam().path, LineSettings::meter()));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.error(), GetParam().error);
    EXPECT_NE(port.errorString().find(GetParam().path), std::string::npos) << port.errorString();
    EXPECT_NE(port.errorString().find(GetParam().message), std::string::npos) << port.errorString();
}

// /dev/null exists but is not a terminal, so it gives NotSerial rather than NotFound.
INSTANTIATE_TEST_SUITE_P(
    Paths, SerialPortOpenErrors,
    ::testing::Values(OpenErrorCase{"Missing", "/dev/ttyNoSuchMeter7", SerialPort::OpenError::NotFound, "does not exist"},
                      OpenErrorCase{"NotATerminal", "/dev/null", SerialPort::OpenError::NotSerial, "not a serial port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortDevice, UnsupportedSettingsLeaveThePortClosedAndFree)
{
    SerialPort port;
    // The settings are refused as BadSettings, and the port must be left closed and unlocked,
    // which the second open checks.
    EXPECT_FALSE(port.open(m_pty.slavePath(), LineSettings{9600, 2, 8, 0, LineSettings::kFlowDsrDtr}));
    EXPECT_EQ(port.error(), SerialPort::OpenError::BadSettings);
    EXPECT_NE(port.errorString().find("not supported"), std::string::npos) << port.errorString();
    EXPECT_FALSE(port.isOpen());
    SerialPort other;
    EXPECT_TRUE(other.open(m_pty.slavePath(), LineSettings::meter())) << "the failed open kept its lock";
}

// Permission denied carries the dialout hint. Root opens everything, so as root the open
// runs in a child that has given up root.
TEST(SerialPortPermission, DeniedOpenNamesTheDialoutGroup)
{
    // mkdtemp replaces the X's with a unique name and creates the directory.
    char dir[] = "/tmp/slm-perm-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/ttyMeter";
    // An ordinary file, which chmod then strips of every permission, so a non-root open of it is
    // denied.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ::chmod(path.c_str(), 0);

    auto check = [&path]() {
        SerialPort port;
        return !port.open(path, LineSettings::meter()) && port.error() == SerialPort::OpenError::PermissionDenied
               && port.errorString().find(path) != std::string::npos
               && port.errorString().find("dialout") != std::string::npos;
    };
    bool ok = false;
    // Root skips permission checks, so as root the check runs in a forked child instead.
    if (::geteuid() != 0) {
        ok = check();
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group is changed before the user, since after setuid gives up root the process
            // may no longer call setgid. Exit code 2 tells the parent this failed. _exit ends the
            // child without running the exit handlers it copied from the test process.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(check() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The child could not give up root, so the test is skipped after removing the directory.
        if (WEXITSTATUS(status) == 2) {
            std::filesystem::remove_all(dir);
            GTEST_SKIP() << "cannot drop root privileges here";
        }
        ok = WEXITSTATUS(status) == 0;
    }
    // Removed on the normal path; the skip branch above removes it itself.
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace slm
