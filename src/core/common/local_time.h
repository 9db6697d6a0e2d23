#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace slm {

// Seconds since the epoch on the PC's wall clock. Core code never reads the clock itself:
// callers pass "now" in, so tests control time.
using WallSeconds = std::int64_t;

// Milliseconds of a monotonic clock, for timers (watchdog, key repetition, request loop).
using SteadyMs = std::int64_t;

// A broken-down local calendar time. Fields are plain numbers (month 1..12, year four digits).
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalTime&) const = default;
};

// Wall time -> local calendar fields (the system's time zone decides daylight saving).
LocalTime toLocalTime(WallSeconds t);

// Local calendar fields -> wall time through mktime, so out-of-range fields roll over
// (second 60 is the next minute, day 32 the next month). nullopt when the calendar
// conversion fails.
std::optional<WallSeconds> fromLocalTime(const LocalTime& lt);

// "%.2d-%.2d-%d,%.2d:%.2d:%.2d": the time text of real-time samples (08-12-2026,04:05:09).
std::string formatSampleTime(const LocalTime& lt);

// "%.2d-%.2d-%d,%d:%.2d:%.2d": the time text of logger samples (hour without leading zero).
std::string formatLoggerTime(const LocalTime& lt);

// Reads "%d-%d-%d,%d:%d:%d" (day, month, year, hour, minute, second) the way sscanf does
// (leading blanks allowed, trailing text ignored) and converts it to wall time. nullopt when
// the text does not have that form, year < 1900, month outside 1..12, day outside 1..31,
// hour outside 0..23, minute or second outside 0..59, or the calendar conversion fails.
std::optional<WallSeconds> parseTimeText(const std::string& text);

// The same check without the conversion: the six fields when the text is a valid time text.
std::optional<LocalTime> parseTimeFields(const std::string& text);

// "%d-%d-%d %d-%d" + extension: year, month, day, hour, minute without leading zeros
// (the default name proposed for saved and exported files, e.g. "2026-12-8 4-30.txt").
std::string defaultFileName(const LocalTime& lt, const std::string& extension);

}  // namespace slm
