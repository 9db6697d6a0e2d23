#pragma once

namespace slm {

// Line settings of a serial port, as the codes the rest of the program uses.
// SerialPort maps them to termios; codes it cannot honour make the open fail.
struct LineSettings {
    // Parity codes.
    static constexpr int kParityEven = 0;
    static constexpr int kParityMark = 1;
    static constexpr int kParityNone = 2;
    static constexpr int kParityOdd = 3;
    static constexpr int kParitySpace = 4;

    // Stop-bit codes. One and a half stop bits do not exist in termios: they give two.
    static constexpr int kStopBitsOne = 0;
    static constexpr int kStopBitsOneAndHalf = 1;
    static constexpr int kStopBitsTwo = 2;

    // Flow-control codes. The DSR/DTR handshakes (2, 3, 4) have no termios equivalent
    // and are refused by SerialPort::open.
    static constexpr int kFlowNone = 0;
    static constexpr int kFlowCtsRts = 1;
    static constexpr int kFlowCtsDtr = 2;
    static constexpr int kFlowDsrRts = 3;
    static constexpr int kFlowDsrDtr = 4;
    static constexpr int kFlowXonXoff = 5;

    int baudRate = 9600;         // bits per second; must be a standard termios rate
    int parity = kParityNone;
    int dataBits = 8;            // 5..8
    int stopBits = kStopBitsOne;
    int flowControl = kFlowNone;

    // The meter's link: 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
    static constexpr LineSettings meter() { return LineSettings{}; }

    bool operator==(const LineSettings&) const = default;
};

}  // namespace slm
