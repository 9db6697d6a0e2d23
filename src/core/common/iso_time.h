#pragma once

#include "core/common/local_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace slm {

// Milliseconds since the epoch, UTC (a sample's wall-clock time).
using EpochMs = std::int64_t;

// "YYYY-MM-DDThh:mm:ss.mmm+hh:mm": the local time of timeMs in a zone utcOffsetS seconds east
// of UTC, with milliseconds and the offset (an offset of seconds only is written +00:00;
// seconds of an offset are dropped). Proleptic Gregorian calendar; years 0 to 9999.
// withMillis false leaves out ".mmm" (the milliseconds are truncated).
std::string formatIsoTime(EpochMs timeMs, std::int32_t utcOffsetS, bool withMillis = true);

// The local calendar fields of timeMs in a zone utcOffsetS seconds east of UTC (the
// milliseconds dropped).
LocalTime localTimeAt(EpochMs timeMs, std::int32_t utcOffsetS);

// Seconds east of UTC of the system's time zone at the instant t (daylight saving included).
std::int32_t utcOffsetAt(WallSeconds t);

// Reads "YYYY-MM-DDThh:mm" with optional ":ss", optional ".fff" (1 to 3 digits, only after
// seconds) and an optional offset ("Z", "+hh:mm", "-hh:mm", "+hhmm", "+hh"). Without an
// offset the text is a local time of the system's time zone. A blank may stand for the "T".
// nullopt for anything else: other text, fields outside their ranges (month 1..12, day of
// that month, hour 0..23, minute and second 0..59, offset up to 18 hours).
std::optional<EpochMs> parseIsoTime(std::string_view text);

// What parseIsoTime read, with the offset as written (nullopt: none, a local time) and
// whether the text had a fraction of a second.
struct IsoTime {
    EpochMs timeMs = 0;
    std::optional<std::int32_t> utcOffsetS;
    bool hasMillis = false;
};
std::optional<IsoTime> parseIsoTimeParts(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date (negative before).
std::int64_t daysFromCivil(int year, int month, int day);

}  // namespace slm
