#pragma once

#include <cstdint>
#include <optional>

namespace slm {

// Reading the meter's packed-decimal bytes. All functions are pure.

// The byte's two hex digits read as decimal digits, stopping at the first digit above 9:
// 0x21 -> 21, 0x5A -> 5, 0xA5 -> 0. Used for the date, time and interval fields, which the
// meter does not check and neither do we.
int bcdPrefixValue(std::uint8_t b);

// Four decimal digits packed in two bytes, most significant first (0x12 0x34 -> 1234);
// nullopt when any of the four digits is above 9.
std::optional<int> bcdValue(std::uint8_t high, std::uint8_t low);

// The meter's hour byte: the low nibble is the hour's last digit (a digit above 9 counts as 0);
// bit 0 of the high nibble adds 10 and bit 1 adds 12 (for a high nibble from A to F the bits of
// nibble - 9 are used). 24 becomes 12. 0x09 -> 9, 0x21 -> 13, 0x32 -> 12.
int meterHour(std::uint8_t b);

}  // namespace slm
