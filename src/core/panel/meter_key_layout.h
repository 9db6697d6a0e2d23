#pragma once

#include "core/panel/panel_geometry.h"

#include <array>

namespace slm {

// One of the six on-screen keys that lie over the keys of the meter picture.
struct MeterKeyLayout {
    int keyIndex = 0;         // index sent to the meter: 0 Stop, 1 REC, 2 MaxMin, 3 FastSlow, 4 Level, 5 AC
    const char* caption = ""; // tooltip text
    PanelRect resting;        // position and size while released
    PanelPoint pressed;       // top-left while held down (one pixel right or down of resting)
};

// Ordered by key index.
inline constexpr std::array<MeterKeyLayout, 6> kMeterKeyLayouts{{
    {0, "Stop", {65, 430, 50, 50}, {65, 431}},
    {1, "REC", {79, 264, 38, 31}, {80, 264}},
    {2, "MaxMin", {99, 218, 50, 30}, {100, 218}},
    {3, "FastSlow", {140, 316, 30, 30}, {140, 317}},
    {4, "Level", {99, 305, 40, 50}, {100, 305}},
    {5, "AC", {136, 270, 35, 35}, {136, 271}},
}};

}  // namespace slm
