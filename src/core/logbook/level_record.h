#pragma once

#include "core/common/iso_time.h"

#include <cstdint>
#include <string>

namespace slm {

// One logged sample: a row of the store's samples table and the body of a level message.
struct LevelRecord {
    std::int64_t seq = 0;         // the store's row number; increases, never reused
    std::string station;          // [A-Za-z0-9_-]+
    EpochMs timeMs = 0;           // when the sample was taken, UTC
    std::int32_t utcOffsetS = 0;  // the local zone's offset then, seconds east of UTC
    double level = 0.0;           // dB
    std::string unit;             // "dBA" or "dBC"
    double rate = 0.0;            // seconds between samples of its run

    bool operator==(const LevelRecord&) const = default;
};

}  // namespace slm
