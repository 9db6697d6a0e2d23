#pragma once

#include <array>
#include <cstdint>

namespace slm {

// Byte encodings the meter uses on the wire.

// Two decimal digits in one byte: 59 -> 0x59. Requires 0 <= value <= 99.
std::uint8_t toBcd(int value);

// A level in dB as four BCD digits, tenths last: 123.4 -> {0x12, 0x34}. The level is
// rounded to a tenth and clamped to 0.0 .. 999.9.
std::array<std::uint8_t, 2> levelToBcd(double level);

// The meter's hour byte: high nibble H, low nibble d, read back as d + 10 * (H bit 0)
// + 12 * (H bit 1). 0..9 -> 0x0d, 10..11 -> 0x1d, 12..21 -> 0x2d, 22..23 -> 0x3d.
// Requires 0 <= hour <= 23.
std::uint8_t hourCode(int hour);

}  // namespace slm
