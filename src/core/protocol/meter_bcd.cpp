/*
 * Turns the meter's packed-decimal bytes into integers by splitting each byte into its high and
 * low nibble and reading each nibble as a decimal digit.
 */
#include "core/protocol/meter_bcd.h"

namespace slm {

int bcdPrefixValue(std::uint8_t b)
{
    const int high = b >> 4;
    const int low = b & 0x0F;
    if (high > 9)
        return 0;
    if (low > 9)
        return high;
    return high * 10 + low;
}

std::optional<int> bcdValue(std::uint8_t high, std::uint8_t low)
{
    const int d1 = high >> 4, d2 = high & 0x0F, d3 = low >> 4, d4 = low & 0x0F;
    if (d1 > 9 || d2 > 9 || d3 > 9 || d4 > 9)
        return std::nullopt;
    return ((d1 * 10 + d2) * 10 + d3) * 10 + d4;
}

int meterHour(std::uint8_t b)
{
    const int nibble = b >> 4;
    const int digit = b & 0x0F;
    // A high nibble from A to F is reduced by 9 before its bits are read. For example, 0xB5 gives
    // flags 2, so 12 is added to the digit: 5 + 12 = 17.
    const int flags = nibble <= 9 ? nibble : nibble - 9;
    int hour = digit <= 9 ? digit : 0;
    if (flags & 1)
        hour += 10;
    if (flags & 2)
        hour += 12;
    return hour == 24 ? 12 : hour;
}

}  // namespace slm
