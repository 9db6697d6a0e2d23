#pragma once

#include "core/common/iso_time.h"

#include <cstdint>
#include <string>

namespace slm {

// One closed interval: a row of the store's intervals table and the body of an interval
// message. Levels in dB; a figure that could not be computed is NaN (stored as NULL).
struct IntervalRecord {
    std::int64_t seq = 0;   // the store's row number; increases, never reused
    std::string station;    // [A-Za-z0-9_-]+
    EpochMs startMs = 0;    // start of the interval, UTC
    int seconds = 0;        // length of the interval
    std::int64_t count = 0;  // samples in it
    std::string unit;       // "dBA" or "dBC"
    double leq = 0.0;
    double max = 0.0;
    double min = 0.0;
    double l10 = 0.0;
    double l90 = 0.0;
};

}  // namespace slm
