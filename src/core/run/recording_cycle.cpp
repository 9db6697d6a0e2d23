/*
 * Turns a group count and a sampling rate into the run's length in hours, minutes and seconds, and
 * into start and end times for a run begun now.
 */
#include "core/run/recording_cycle.h"

#include <cmath>
#include <cstdio>

namespace slm {

namespace {

std::string setupTimeText(WallSeconds t)
{
    const LocalTime lt = toLocalTime(t);
    char buf[96];
    // Fields are not zero-padded, so single-digit months, days and times show one digit.
    std::snprintf(buf, sizeof buf, "%d-%d-%d,%d:%d:%d", lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second);
    return buf;
}

}  // namespace

RecordingCycle recordingCycle(int groupNumber, double rateSeconds, WallSeconds now)
{
    // The epsilon keeps products such as 3 x 0.1 = 0.30000000000000004 or 2.9999999999999996
    // on the whole second they stand for.
    const double total = static_cast<double>(groupNumber) * rateSeconds + 1e-9;
    // Example: 100 x 0.5 = 50 s gives 0 h 0 m 50 s, and 4000 x 1.5 = 6000 s gives 1 h 40 m 0 s.
    const long h = static_cast<long>(std::trunc(total / 3600.0));
    const long m = static_cast<long>(std::trunc((total - 3600.0 * static_cast<double>(h)) / 60.0));
    const long s = static_cast<long>(std::trunc(total - 3600.0 * static_cast<double>(h) - 60.0 * static_cast<double>(m)));

    RecordingCycle c;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%ld hour %ld minute %ld second", h, m, s);
    c.cycleWords = buf;
    std::snprintf(buf, sizeof buf, "%ld:%ld:%ld", h, m, s);
    c.cycleClock = buf;
    c.startTime = setupTimeText(now);
    // The end time drops any fractional second of the cycle.
    c.endTime = setupTimeText(now + static_cast<WallSeconds>(std::trunc(total)));
    return c;
}

}  // namespace slm
