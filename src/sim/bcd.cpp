/*
 * Packs numbers into the meter's decimal byte forms.
 */
#include "sim/bcd.h"

#include <algorithm>
#include <cmath>

namespace slm {

std::uint8_t toBcd(int value)
{
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

std::array<std::uint8_t, 2> levelToBcd(double level)
{
    // For example, 123.45 becomes 1234.5, and lround takes it away from zero to 1235. The split
    // gives toBcd(12) and toBcd(35), which is {0x12, 0x35}.
    const int tenths = static_cast<int>(std::lround(std::clamp(level, 0.0, 999.9) * 10.0));
    return {toBcd(tenths / 100), toBcd(tenths % 100)};
}

std::uint8_t hourCode(int hour)
{
    if (hour < 10)
        return static_cast<std::uint8_t>(hour);
    if (hour < 12)
        return static_cast<std::uint8_t>(0x10 | (hour - 10));
    if (hour < 22)
        return static_cast<std::uint8_t>(0x20 | (hour - 12));
    return static_cast<std::uint8_t>(0x30 | (hour - 22));
}

}  // namespace slm
