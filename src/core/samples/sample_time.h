#pragma once

#include "core/samples/sample.h"

#include <cstdint>
#include <optional>

namespace slm {

// The wall time of a sample taken at timeMs (milliseconds since the epoch, UTC) with the
// system zone's offset in force at that instant.
WallTime wallTimeAt(std::int64_t timeMs);

// "%.2d-%.2d-%d,%.2d:%.2d:%.2d" of the local wall time (whole seconds).
std::string sampleTimeText(const WallTime& clock);

// A sample's wall-clock time: its wallTime when it has one, otherwise its time text read as a
// local time of the system zone (whole seconds) with that zone's offset at that time.
// nullopt when the sample has no wallTime and its time text is not a valid time.
std::optional<WallTime> sampleWallTime(const Sample& sample);

}  // namespace slm
