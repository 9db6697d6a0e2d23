/*
 * Walks a logger dump group by group. decode splits the body at group markers, and readHeader
 * resets the cursor from each complete 8-byte header. storeReadings turns the 2-byte readings
 * between markers into samples and advances the cursor's wall time by the group interval for each
 * reading. The cursor, the group counter and the cached calendar conversion persist between dumps,
 * so readings before a dump's first marker carry on from the cursor the previous dump left.
 */
#include "core/protocol/logger_decoder.h"

#include "core/protocol/meter_bcd.h"

#include <algorithm>

namespace slm {

namespace {

constexpr std::uint8_t kWeightingA = 0xAA;

// formatLoggerTime without the cost of printf, one call per reading: the same text for fields
// in their everyday ranges, formatLoggerTime itself otherwise.
std::string loggerTimeText(const LocalTime& t)
{
    const auto twoDigits = [](int v) { return v >= 0 && v <= 99; };
    if (!twoDigits(t.day) || !twoDigits(t.month) || t.year < 1000 || t.year > 9999 || !twoDigits(t.hour)
        || !twoDigits(t.minute) || !twoDigits(t.second))
        return formatLoggerTime(t);
    // The fast path writes at most 19 characters: DD-MM-YYYY, an hour of one or two digits and
    // MM:SS.
    char text[19];
    char* p = text;
    const auto put2 = [&p](int v) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    put2(t.day);
    *p++ = '-';
    put2(t.month);
    *p++ = '-';
    put2(t.year / 100);
    put2(t.year % 100);
    *p++ = ',';
    // The hour gets no leading zero; e.g. 7:05:09.
    if (t.hour >= 10)
        *p++ = static_cast<char>('0' + t.hour / 10);
    *p++ = static_cast<char>('0' + t.hour % 10);
    *p++ = ':';
    put2(t.minute);
    *p++ = ':';
    put2(t.second);
    return std::string(text, p);
}

}  // namespace

LoggerDecoder::Result LoggerDecoder::decode(std::span<const std::uint8_t> dump)
{
    Result result;
    const auto endIt = std::find(dump.begin(), dump.end(), kEndMarker);
    const std::span<const std::uint8_t> body = dump.first(static_cast<std::size_t>(endIt - dump.begin()));
    result.samples.reserve(body.size() / kReadingSize);

    std::size_t pos = 0;
    while (pos < body.size()) {
        const auto markerIt = std::find(body.begin() + static_cast<std::ptrdiff_t>(pos), body.end(), kGroupMarker);
        if (markerIt == body.end())
            break;
        const std::size_t marker = static_cast<std::size_t>(markerIt - body.begin());
        // The 8 bytes just before the marker are its header, and any bytes before them belong to
        // the previous group; with fewer than 8, those bytes are read neither as header nor as
        // readings.
        const bool complete = marker - pos >= kGroupHeaderSize;
        const std::size_t headerStart = complete ? marker - kGroupHeaderSize : pos;
        storeReadings(body.subspan(pos, headerStart - pos), result);
        // Every marker opens a new group number, whether its header is complete or not.
        ++m_loggerGroup;
        if (complete)
            readHeader(body.subspan(headerStart).first<kGroupHeaderSize>());
        else
            ++result.incompleteHeaders;
        pos = marker + 1;
    }
    storeReadings(body.subspan(pos), result);
    return result;
}

void LoggerDecoder::readHeader(std::span<const std::uint8_t, kGroupHeaderSize> header)
{
    m_cursor.unitText = header[0] == kWeightingA ? "dBA" : "dBC";
    m_cursor.interval = bcdPrefixValue(header[7]);
    const LocalTime start{2000 + bcdPrefixValue(header[1]), bcdPrefixValue(header[2]), bcdPrefixValue(header[3]),
                          meterHour(header[4]),          bcdPrefixValue(header[5]), bcdPrefixValue(header[6])};
    m_cursorSeconds = fromLocalTime(start);
    m_convertedAt.reset();
    // Reading the instant back normalises out-of-range fields; when fromLocalTime gives no
    // instant, the header's fields are shown as read.
    setCursorTime(m_cursorSeconds ? toLocalTime(*m_cursorSeconds) : start);
}

void LoggerDecoder::storeReadings(std::span<const std::uint8_t> readings, Result& result)
{
    if (!m_cursorSeconds) {
        // Rounds up so that a trailing odd byte counts as one reading; e.g. 5 bytes count as 3.
        result.skipped.beforeFirstHeader += static_cast<long>((readings.size() + 1) / kReadingSize);
        return;
    }
    const auto step = static_cast<WallSeconds>(m_cursor.interval);
    std::size_t i = 0;
    for (; i + kReadingSize <= readings.size(); i += kReadingSize) {
        if (const auto digits = bcdValue(readings[i], readings[i + 1])) {
            m_cursor.lastLevel = *digits / 10.0;
            result.samples.push_back(Sample{m_cursor.lastLevel, loggerTimeText(cursorTime()), m_cursor.unitText,
                                            m_loggerGroup, m_cursor.interval});
        } else {
            ++result.skipped.notDecimal;
        }
        // Also advanced for readings that did not decode, so later readings keep their time slots.
        advanceCursor(step);
    }
    if (i < readings.size())
        ++result.skipped.notDecimal;
}

void LoggerDecoder::advanceCursor(WallSeconds step)
{
    const WallSeconds t = *m_cursorSeconds += step;
    // Reuses the last conversion while t stays in the same local minute; e.g. converted at
    // 10:15:40, a 15 s step gives 10:15:55 directly, while a 25 s step crosses the minute and
    // converts again.
    if (m_convertedAt && t >= *m_convertedAt && t - *m_convertedAt < 60 - m_converted.second) {
        LocalTime next = m_converted;
        next.second += static_cast<int>(t - *m_convertedAt);
        setCursorTime(next);
    } else {
        m_converted = toLocalTime(t);
        m_convertedAt = t;
        setCursorTime(m_converted);
    }
}

void LoggerDecoder::setCursorTime(const LocalTime& t)
{
    m_cursor.year = t.year;
    m_cursor.month = t.month;
    m_cursor.day = t.day;
    m_cursor.hour = t.hour;
    m_cursor.minute = t.minute;
    m_cursor.second = t.second;
}

LocalTime LoggerDecoder::cursorTime() const
{
    return LocalTime{m_cursor.year, m_cursor.month, m_cursor.day, m_cursor.hour, m_cursor.minute, m_cursor.second};
}

}  // namespace slm
