/*
 * Converts between wall seconds and local calendar fields through the C library's localtime_r and
 * mktime. It formats those fields as sample, logger and file-name texts. It also checks the strict
 * day-month-year time text: parseTimeFields validates shape and ranges, and parseTimeText adds the
 * mktime conversion.
 */
#include "core/common/local_time.h"

#include "core/common/text_scan.h"

#include <cstdio>
#include <ctime>

namespace slm {

LocalTime toLocalTime(WallSeconds t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets back to plain numbers.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<WallSeconds> fromLocalTime(const LocalTime& lt)
{
    std::tm tm{};
    tm.tm_year = lt.year - 1900;
    tm.tm_mon = lt.month - 1;
    tm.tm_mday = lt.day;
    tm.tm_hour = lt.hour;
    tm.tm_min = lt.minute;
    tm.tm_sec = lt.second;
    // -1 lets mktime decide whether daylight saving applies at that local time, instead of the
    // fields forcing it.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        // -1 is also a valid instant (one second before the epoch); tell them apart.
        if (!(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31 && tm.tm_hour == 23 && tm.tm_min == 59 && tm.tm_sec == 59))
            return std::nullopt;
    }
    return static_cast<WallSeconds>(t);
}

std::string formatSampleTime(const LocalTime& lt)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d-%.2d-%d,%.2d:%.2d:%.2d", lt.day, lt.month, lt.year, lt.hour, lt.minute, lt.second);
    return buf;
}

std::string formatLoggerTime(const LocalTime& lt)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d-%.2d-%d,%d:%.2d:%.2d", lt.day, lt.month, lt.year, lt.hour, lt.minute, lt.second);
    return buf;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2024 and 2000 are leap years and 1900 is not, so February 1900 has 28
    // days.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<LocalTime> parseTimeFields(std::string_view text)
{
    LocalTime lt;
    std::size_t pos = 0;
    // The lambda stores into *value and advances pos only on success. The && chain stops at the
    // first failing piece, so nothing after it is read.
    const auto number = [&](int minDigits, int maxDigits, int* value) {
        const auto v = scanDigits(text, pos, minDigits, maxDigits);
        if (v)
            *value = *v;
        return v.has_value();
    };
    const bool shaped = number(1, 2, &lt.day) && scanChar(text, pos, '-') && number(1, 2, &lt.month)
                     && scanChar(text, pos, '-') && number(4, 4, &lt.year) && scanChar(text, pos, ',')
                     && number(1, 2, &lt.hour) && scanChar(text, pos, ':') && number(2, 2, &lt.minute)
                     && scanChar(text, pos, ':') && number(2, 2, &lt.second) && pos == text.size();
    // Ranges are checked only after the shape. Example: 31-02-2024,10:00:00 is well shaped but
    // fails because February 2024 has 29 days. The four-digit year plus the 1900 floor keeps the
    // year within 1900..9999.
    if (!shaped || lt.year < 1900 || lt.month < 1 || lt.month > 12 || lt.day < 1
        || lt.day > daysInMonth(lt.year, lt.month) || lt.hour > 23 || lt.minute > 59 || lt.second > 59)
        return std::nullopt;
    return lt;
}

std::optional<WallSeconds> parseTimeText(std::string_view text)
{
    const auto lt = parseTimeFields(text);
    if (!lt)
        return std::nullopt;
    return fromLocalTime(*lt);
}

std::string defaultFileName(const LocalTime& lt, const std::string& extension)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d-%d %d-%d.", lt.year, lt.month, lt.day, lt.hour, lt.minute);
    return buf + extension;
}

}  // namespace slm
