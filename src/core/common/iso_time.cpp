/*
 * Converts between epoch milliseconds and civil dates and times, formats ISO 8601 texts with a UTC
 * offset, and parses them back. Day numbers count from 1970-01-01 through daysFromCivil and its
 * inverse civilFromDays. floorDiv splits negative values into a day and a non-negative time of
 * day. parseIsoTimeParts scans the fields and checks their ranges. It then applies the text's
 * offset or, when the text has none, reads the fields as local wall time through fromLocalTime.
 */
#include "core/common/iso_time.h"

#include "core/common/text_scan.h"

#include <cstdio>
#include <cstdlib>

namespace slm {

namespace {

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Inverse of daysFromCivil (H. Hinnant's algorithm).
CivilDate civilFromDays(std::int64_t z)
{
    // Shifts day 0 to March 1 of year 0, so each 400-year era of 146,097 days starts in March and
    // a leap day falls at the end of its year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months are counted from March, so January and February belong to the next civil year.
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    // Division in C++ truncates toward zero, so step down one when there is a remainder and the
    // signs differ: floorDiv(-1, 1000) is -1, not 0.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalTime localTimeAt(EpochMs timeMs, std::int32_t utcOffsetS)
{
    const EpochMs localMs = timeMs + static_cast<EpochMs>(utcOffsetS) * 1000;
    // Flooring keeps msOfDay within 0 to 86,399,999 for times before 1970: localMs = -1 falls on
    // day -1 (1969-12-31) at 23:59:59.
    const std::int64_t days = floorDiv(localMs, 86400000);
    const std::int64_t msOfDay = localMs - days * 86400000;
    const CivilDate date = civilFromDays(days);
    return LocalTime{static_cast<int>(date.year), date.month, date.day, static_cast<int>(msOfDay / 3600000),
                     static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60)};
}

std::string formatIsoTime(EpochMs timeMs, std::int32_t utcOffsetS, bool withMillis)
{
    const LocalTime t = localTimeAt(timeMs, utcOffsetS);
    const EpochMs localMs = timeMs + static_cast<EpochMs>(utcOffsetS) * 1000;
    // Also floored, so localMs = -1 gives 999 ms rather than -1.
    const int milli = static_cast<int>(localMs - floorDiv(localMs, 1000) * 1000);
    const char sign = utcOffsetS < 0 ? '-' : '+';
    // The offset prints as hh:mm of its absolute value, so -19,800 s gives "-05:30".
    const int offset = std::abs(utcOffsetS);
    char buf[64];
    if (withMillis)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, milli, sign, offset / 3600, offset / 60 % 60);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, sign, offset / 3600, offset / 60 % 60);
    return buf;
}

std::int32_t utcOffsetAt(WallSeconds t)
{
    const LocalTime lt = toLocalTime(t);
    // Reads the local fields as if they were UTC and subtracts the real instant, which leaves the
    // offset in seconds: local 13:00 at 12:00 UTC gives 3600.
    const std::int64_t local = daysFromCivil(lt.year, lt.month, lt.day) * 86400 + lt.hour * 3600 + lt.minute * 60 + lt.second;
    return static_cast<std::int32_t>(local - t);
}

std::optional<EpochMs> parseIsoTime(std::string_view text)
{
    const auto parts = parseIsoTimeParts(text);
    if (!parts)
        return std::nullopt;
    return parts->timeMs;
}

std::optional<IsoTime> parseIsoTimeParts(std::string_view text)
{
    std::size_t pos = 0;
    // The year needs exactly four digits; the month, day, hour and minute need exactly two each.
    const auto year = scanDigits(text, pos, 4, 4);
    if (!year || !scanChar(text, pos, '-'))
        return std::nullopt;
    const auto month = scanDigits(text, pos, 2, 2);
    if (!month || !scanChar(text, pos, '-'))
        return std::nullopt;
    const auto day = scanDigits(text, pos, 2, 2);
    // Either 'T' or a space separates the date from the time.
    if (!day || !(scanChar(text, pos, 'T') || scanChar(text, pos, ' ')))
        return std::nullopt;
    const auto hour = scanDigits(text, pos, 2, 2);
    if (!hour || !scanChar(text, pos, ':'))
        return std::nullopt;
    const auto minute = scanDigits(text, pos, 2, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    int milli = 0;
    bool hasMillis = false;
    // Seconds are optional, and a fraction is accepted only after them.
    if (scanChar(text, pos, ':')) {
        const auto s = scanDigits(text, pos, 2, 2);
        if (!s)
            return std::nullopt;
        second = *s;
        if (scanChar(text, pos, '.')) {
            const std::size_t start = pos;
            const auto fraction = scanDigits(text, pos, 1, 3);
            if (!fraction)
                return std::nullopt;
            static constexpr int kScale[] = {100, 10, 1};  // ".5" is 500 ms, ".05" 50 ms
            // One to three fraction digits, scaled by their count: ".25" is 25 × 10 = 250 ms. A
            // fourth digit stays unread and fails the end check below.
            milli = *fraction * kScale[pos - start - 1];
            hasMillis = true;
        }
    }
    // The ranges are checked after scanning, the day against daysInMonth for that year and month.
    // A second of 60 is rejected.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59
        || second > 59)
        return std::nullopt;

    std::optional<std::int32_t> offset;
    if (scanChar(text, pos, 'Z')) {
        offset = 0;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        const auto oh = scanDigits(text, pos, 2, 2);
        if (!oh)
            return std::nullopt;
        int om = 0;
        // Minutes may be left out only at the end of the text. Anything after the hours must be an
        // optional colon and two digits.
        if (pos < text.size()) {
            scanChar(text, pos, ':');  // "+hh:mm" and "+hhmm" alike
            const auto m = scanDigits(text, pos, 2, 2);
            if (!m)
                return std::nullopt;
            om = *m;
        }
        // Accepts offsets of at most ±18:00.
        if (*oh > 18 || om > 59 || *oh * 60 + om > 18 * 60)
            return std::nullopt;
        offset = sign * (*oh * 3600 + om * 60);
    }
    // Any text left after the offset rejects the whole input.
    if (pos != text.size())
        return std::nullopt;

    if (offset) {
        const std::int64_t local = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + second;
        // Subtracting the offset turns the local fields into UTC, so 10:00+02:00 becomes 08:00Z.
        // The offset and whether milliseconds were given are kept with the result.
        return IsoTime{(local - *offset) * 1000 + milli, offset, hasMillis};
    }
    // Without an offset, the fields are read as local wall time. If fromLocalTime gives no time,
    // the text is rejected.
    const auto wall = fromLocalTime(LocalTime{*year, *month, *day, *hour, *minute, second});
    if (!wall)
        return std::nullopt;
    return IsoTime{*wall * 1000 + milli, std::nullopt, hasMillis};
}

}  // namespace slm
