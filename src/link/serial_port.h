#pragma once

#include "link/line_settings.h"

#include <string>

struct termios;

namespace slm {

// One open serial device: a raw, exclusively held termios descriptor.
//
// open() configures the line from LineSettings, switches the device to raw mode with
// VMIN = 20 and VTIME = 1 (a read ends after 20 bytes or 100 ms after the last byte), takes
// an exclusive hold (flock(LOCK_EX | LOCK_NB), which binds root too, plus TIOCEXCL) and
// empties both queues. The descriptor is non-blocking: SerialLink waits with poll() and
// applies the same 20-byte / 100 ms rule itself, so that closing is never held up by a read.
// Parity, when enabled, is generated and stripped but not checked.
//
// Not thread-safe: the owner serialises calls (SerialLink guards it with its mutex).
class SerialPort {
public:
    enum class OpenError {
        None,
        NotFound,          // no such device (ENOENT, ENODEV, ENXIO)
        PermissionDenied,  // EACCES, EPERM: the user is not in the dialout group
        Busy,              // another program holds the port (flock, TIOCEXCL, EBUSY)
        NotSerial,         // the path is not a terminal device
        BadSettings,       // a line-setting code that termios cannot express, or tcsetattr failed
        Other,
    };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes any open device first. On failure the port stays closed and error() and
    // errorString() say why; the message names the device and the system's reason.
    bool open(const std::string& path, const LineSettings& settings);

    // Releases the exclusive hold and closes the device. Does nothing when closed.
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    OpenError error() const { return m_error; }
    const std::string& errorString() const { return m_errorString; }

    // Fills t for settings on top of its current values: raw mode, CLOCAL | CREAD, the
    // line settings, VMIN = 20, VTIME = 1. False with *reason for a code termios cannot
    // express (an unknown code, a non-standard rate, the DSR/DTR handshakes).
    static bool toTermios(const LineSettings& settings, termios& t, std::string* reason);

    // The message for a failed open() of path with the system error code err.
    static std::string describeOpenError(const std::string& path, OpenError error, int err);

private:
    bool fail(OpenError error, int err, const std::string& detail = {});

    int m_fd = -1;
    bool m_exclusive = false;  // this descriptor set TIOCEXCL and must clear it
    std::string m_path;
    OpenError m_error = OpenError::None;
    std::string m_errorString;
};

}  // namespace slm
