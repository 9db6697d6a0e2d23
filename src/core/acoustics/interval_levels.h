#pragma once

#include "core/samples/sample.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace slm {

// The levels of one clock interval: the samples whose clock time lies in [k·S, (k+1)·S)
// seconds after the local midnight of their day.
struct IntervalLevel {
    std::string start;  // "DD-MM-YYYY,hh:mm:ss", every field but the year with two digits
    long count = 0;
    std::optional<double> leq;  // nullopt when the interval's own samples mix weightings
    std::optional<double> max;
    std::optional<double> min;
    std::optional<double> l10;  // as leq
    std::optional<double> l90;  // as leq
    std::string unit;           // the samples' common unit, kMixedUnit when they differ

    bool operator==(const IntervalLevel&) const = default;
};

// True when seconds is a usable interval length: a whole number of seconds above 0 that
// divides a day (86,400 s) evenly.
bool isIntervalLength(long seconds);

// One row per interval of `seconds` that holds samples, in time order (by date, then clock
// time), whatever the order of the samples. Samples whose time text is not a valid time
// belong to no interval. Requires isIntervalLength(seconds).
std::vector<IntervalLevel> intervalLevels(std::span<const Sample> samples, long seconds);

}  // namespace slm
