#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Reads a time text, exactly D-M-YYYY,h:mm:ss: day and month of 1 or 2 digits, a 4-digit year
// from 1900, hour of 1 or 2 digits 0..23, minute and second of 2 digits 0..59; no blanks, signs
// or anything else, before or after. The date must exist on the calendar (no 31-02, 29-02 only
// in a leap year). Then converts it to wall time. nullopt when the text is not such a time
// text or the calendar conversion fails. Time: linear in the text's length, stopping at the
// first character that cannot belong.
std::optional<WallSeconds> parseTimeText(std::string_view text);

// The same check without the conversion: the six fields when the text is a valid time text.
std::optional<LocalTime> parseTimeFields(std::string_view text);

// Days in a month of the Gregorian calendar (month 1..12).
int daysInMonth(int year, int month);

// "%d-%d-%d %d-%d" + extension: year, month, day, hour, minute without leading zeros
// (the default name proposed for saved and exported files, e.g. "2026-12-8 4-30.txt").
std::string defaultFileName(const LocalTime& lt, const std::string& extension);

}  // namespace slm
