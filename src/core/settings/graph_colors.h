#pragma once

#include <cstdint>

namespace slm {

// One colour, each channel 0..255.
struct RgbColor {
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const RgbColor&) const = default;
};

// 0x00BBGGRR: red in the low byte, then green, then blue.
constexpr std::uint32_t toColorRef(RgbColor c)
{
    return static_cast<std::uint32_t>(c.red & 0xFF) | static_cast<std::uint32_t>(c.green & 0xFF) << 8
        | static_cast<std::uint32_t>(c.blue & 0xFF) << 16;
}

constexpr RgbColor fromColorRef(std::uint32_t ref)
{
    return RgbColor{static_cast<int>(ref & 0xFF), static_cast<int>(ref >> 8 & 0xFF), static_cast<int>(ref >> 16 & 0xFF)};
}

// The three colours the user chooses for the time graph; the defaults are those of a graph
// without a settings file.
struct GraphColors {
    RgbColor backColor{0, 100, 100};  // plot background
    RgbColor gridColor{255, 0, 255};  // grid lines
    RgbColor lineColor{0, 0, 255};    // curve and sample dots

    bool operator==(const GraphColors&) const = default;
};

}  // namespace slm
