#pragma once

#include "core/common/local_time.h"

#include <array>
#include <cstdint>
#include <span>

namespace slm {

// What the PC sends the meter: one byte per key press, and the logger download request.
// The meter never acknowledges; the effect shows in its live frames (or the download header).

// The live-reading indicator that shows a key has taken effect.
enum class WatchedIndicator {
    None,        // nothing observable: the key is sent once
    Recording,   // `recording`
    MaxMin,      // `minHold` when it is set at the press, otherwise `maxHold`
    Fast,        // `fast`
    RangeCode,   // `rangeCode`
    WeightingA,  // `weightingA`
};

struct MeterKeySpec {
    int index;
    const char* caption;
    std::uint8_t code;
    WatchedIndicator watched;
    SteadyMs pauseMs;  // between two sends of the same press
};

// "Stop" watches nothing: leaving HOLD shows no notice, and `hold` is cleared by the next frame
// anyway, so no indicator tells that the meter acted; sending the toggle again could undo it.
inline constexpr std::array<MeterKeySpec, 6> kMeterKeys{{
    {0, "Stop", 0x33, WatchedIndicator::None, 600},
    {1, "REC", 0x55, WatchedIndicator::Recording, 600},
    {2, "MaxMin", 0x11, WatchedIndicator::MaxMin, 600},
    {3, "FastSlow", 0x77, WatchedIndicator::Fast, 600},
    {4, "Level", 0x88, WatchedIndicator::RangeCode, 500},
    {5, "AC", 0x99, WatchedIndicator::WeightingA, 600},
}};

// Asks the meter for its logger memory; it answers with the download header and the dump.
inline constexpr std::array<std::uint8_t, 2> kDownloadRequest{0x5A, 0xAC};

// The key with this index, or nullptr when there is none.
const MeterKeySpec* meterKey(int index);

}  // namespace slm
