/*
 * Opens a serial device for exclusive raw use and translates LineSettings into a termios record.
 * open() follows a fixed order: open the node non-blocking, read its current termios (which also
 * proves it is a terminal), take the flock and TIOCEXCL, build the new termios with toTermios(),
 * apply it, and flush both queues. Any failure goes through fail(), which closes what was opened
 * and records an OpenError with a message from describeOpenError(). close() clears TIOCEXCL before
 * closing, and the destructor calls it.
 */
#include "link/serial_port.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace slm {

namespace {

constexpr cc_t kReadMinBytes = 20;
constexpr cc_t kReadGapDeciseconds = 1;
// XON/XOFF start and stop characters, written into VSTART and VSTOP only when software flow
// control is chosen.
constexpr cc_t kXonChar = 0x11;
constexpr cc_t kXoffChar = 0x13;

// Maps a numeric rate to its termios constant by exact match only: 9600 gives B9600, while 14400
// finds no entry and returns false with *speed untouched.
bool speedFor(int baud, speed_t* speed)
{
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
        {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& r : kRates) {
        if (r.baud == baud) {
            *speed = r.speed;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SerialPort::toTermios(const LineSettings& s, termios& t, std::string* reason)
{
    speed_t speed = B0;
    if (!speedFor(s.baudRate, &speed)) {
        *reason = "unsupported baud rate " + std::to_string(s.baudRate);
        return false;
    }
    // cfmakeraw comes first and the clears follow it, so size, parity, stop-bit and flow bits left
    // in t from the device's previous settings cannot survive; each switch below then only ORs in
    // its choice.
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // CLOCAL ignores the modem-control lines and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_iflag &= ~(IXON | IXOFF | IXANY);

    switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: *reason = "unsupported number of data bits " + std::to_string(s.dataBits); return false;
    }

    switch (s.parity) {
    case LineSettings::kParityEven: t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is fixed: PARODD set gives mark (always 1), PARODD clear gives
    // space (always 0).
    case LineSettings::kParityMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case LineSettings::kParityNone: break;
    case LineSettings::kParityOdd: t.c_cflag |= PARENB | PARODD; break;
    case LineSettings::kParitySpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: *reason = "unknown parity code " + std::to_string(s.parity); return false;
    }

    switch (s.stopBits) {
    case LineSettings::kStopBitsOne: break;
    case LineSettings::kStopBitsOneAndHalf:
    case LineSettings::kStopBitsTwo: t.c_cflag |= CSTOPB; break;
    default: *reason = "unknown stop-bit code " + std::to_string(s.stopBits); return false;
    }

    switch (s.flowControl) {
    case LineSettings::kFlowNone: break;
    case LineSettings::kFlowCtsRts: t.c_cflag |= CRTSCTS; break;
    case LineSettings::kFlowXonXoff:
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = kXonChar;
        t.c_cc[VSTOP] = kXoffChar;
        break;
    // These handshakes use DSR or DTR, for which termios has no flag, so they are refused with a
    // reason.
    case LineSettings::kFlowCtsDtr:
    case LineSettings::kFlowDsrRts:
    case LineSettings::kFlowDsrDtr:
        *reason = "flow control code " + std::to_string(s.flowControl)
                  + " (DSR/DTR handshake) is not supported on this system";
        return false;
    default: *reason = "unknown flow-control code " + std::to_string(s.flowControl); return false;
    }

    t.c_cc[VMIN] = kReadMinBytes;
    t.c_cc[VTIME] = kReadGapDeciseconds;
    return true;
}

SerialPort::~SerialPort()
{
    close();
}

// An err of 0 yields an empty reason; the trailing return covers an OpenError value outside the
// listed cases.
std::string SerialPort::describeOpenError(const std::string& path, OpenError error, int err)
{
    const std::string reason = err != 0 ? std::strerror(err) : std::string();
    switch (error) {
    case OpenError::None: return {};
    case OpenError::NotFound:
        return "Can't open " + path + ": the device does not exist (" + reason + "). Is the meter connected?";
    case OpenError::PermissionDenied:
        return "Can't open " + path + ": " + reason
               + ". Add your user to the 'dialout' group (sudo usermod -aG dialout $USER) and log in again.";
    case OpenError::Busy: return "Can't open " + path + ": the port is in use by another program.";
    case OpenError::NotSerial: return "Can't open " + path + ": not a serial port (" + reason + ").";
    case OpenError::BadSettings: return "Can't configure " + path;
    case OpenError::Other: return "Can't open " + path + ": " + reason + ".";
    }
    return {};
}

// Closes first so a failed open() leaves no descriptor or lock behind. With a detail, BadSettings
// and "unsupported baud rate 14400" on /dev/ttyUSB0 become "Can't configure /dev/ttyUSB0:
// unsupported baud rate 14400."
bool SerialPort::fail(OpenError error, int err, const std::string& detail)
{
    close();
    m_error = error;
    m_errorString = describeOpenError(m_path, error, err);
    if (!detail.empty())
        m_errorString += ": " + detail + ".";
    return false;
}

bool SerialPort::open(const std::string& path, const LineSettings& settings)
{
    close();
    m_path = path;
    m_error = OpenError::None;
    m_errorString.clear();

    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK keeps open()
    // from waiting on the modem lines and leaves the descriptor non-blocking.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return fail(OpenError::NotFound, err);
        case EACCES:
        case EPERM: return fail(OpenError::PermissionDenied, err);
        case EBUSY: return fail(OpenError::Busy, err);
        default: return fail(OpenError::Other, err);
        }
    }

    termios t{};
    // tcgetattr fails on anything that is not a terminal, which is what identifies NotSerial; the
    // t it fills is also the base toTermios() builds on.
    if (::tcgetattr(m_fd, &t) != 0)
        return fail(OpenError::NotSerial, errno);

    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, reported as Busy, instead
    // of waiting for the holder.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return fail(err == EWOULDBLOCK ? OpenError::Busy : OpenError::Other, err);
    }
    // Refuses later opens by other processes (root is exempt; the flock above binds it).
    m_exclusive = ::ioctl(m_fd, TIOCEXCL) == 0;

    std::string reason;
    if (!toTermios(settings, t, &reason))
        return fail(OpenError::BadSettings, 0, reason);
    // Applied at once with TCSANOW; the flush after it discards bytes queued under the old
    // settings.
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        return fail(OpenError::BadSettings, 0, std::strerror(errno));
    ::tcflush(m_fd, TCIOFLUSH);
    return true;
}

void SerialPort::close()
{
    // An m_fd of -1 marks the port closed, so close() can run repeatedly from open(), fail() and
    // the destructor.
    if (m_fd < 0)
        return;
    // The exclusive flag stays on the tty while any other descriptor keeps it open.
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also releases the flock
    m_fd = -1;
    m_exclusive = false;
}

}  // namespace slm
