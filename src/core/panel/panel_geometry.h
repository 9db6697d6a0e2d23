#pragma once

namespace slm {

// Geometry of the meter replica, in logical pixels of the panel (origin at its top-left).

struct PanelPoint {
    int x = 0;
    int y = 0;

    bool operator==(const PanelPoint&) const = default;
};

struct PanelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }    // exclusive
    int bottom() const { return y + height; }  // exclusive
    bool contains(PanelPoint p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }

    bool operator==(const PanelRect&) const = default;
};

inline constexpr int kPanelWidth = 195;
inline constexpr int kPanelHeight = 533;

// The rectangle cleared to the LCD colour before the display contents are drawn.
inline constexpr PanelRect kDisplayRect{45, 42, 106, 140};
// Everything the display contents can touch (the annunciators reach above kDisplayRect):
// repaint this to show a new reading or a change of link state.
inline constexpr PanelRect kDisplayUpdateRect{41, 39, 125, 146};

// The LCD background, RGB.
inline constexpr int kLcdRed = 128;
inline constexpr int kLcdGreen = 140;
inline constexpr int kLcdBlue = 128;

// Cells of the display's glyphs.
inline constexpr int kDigitWidth = 25;
inline constexpr int kDigitHeight = 53;
inline constexpr int kPointWidth = 7;
inline constexpr int kPointHeight = 8;
inline constexpr int kBarSegmentWidth = 1;
inline constexpr int kBarSegmentHeight = 7;

}  // namespace slm
