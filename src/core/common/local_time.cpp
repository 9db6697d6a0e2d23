#include "core/common/local_time.h"

#include <cstdio>
#include <ctime>

namespace slm {

LocalTime toLocalTime(WallSeconds t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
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

std::optional<LocalTime> parseTimeFields(const std::string& text)
{
    LocalTime lt;
    if (std::sscanf(text.c_str(), "%d-%d-%d,%d:%d:%d", &lt.day, &lt.month, &lt.year, &lt.hour, &lt.minute, &lt.second) != 6)
        return std::nullopt;
    if (lt.year < 1900 || lt.month < 1 || lt.month > 12 || lt.day < 1 || lt.day > 31 || lt.hour < 0 || lt.hour > 23
        || lt.minute < 0 || lt.minute > 59 || lt.second < 0 || lt.second > 59)
        return std::nullopt;
    return lt;
}

std::optional<WallSeconds> parseTimeText(const std::string& text)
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
