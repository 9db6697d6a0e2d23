#pragma once

#include "core/common/local_time.h"

#include <string>

namespace slm {

// What the run set-up dialog shows for a group number and a rate: how long the run lasts
// and when it would start and end if started now.
struct RecordingCycle {
    std::string cycleWords;  // "%d hour %d minute %d second"
    std::string cycleClock;  // "%d:%d:%d"
    std::string startTime;   // "%d-%d-%d,%d:%d:%d" year, month, day, hour, minute, second
    std::string endTime;     // start + the cycle, whole seconds
};

RecordingCycle recordingCycle(int groupNumber, double rateSeconds, WallSeconds now);

}  // namespace slm
