#pragma once

#include "core/common/local_time.h"
#include "core/protocol/logger_cursor.h"
#include "core/protocol/skipped_readings.h"
#include "core/samples/sample.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace slm {

// Decodes the meter's logger memory dump into samples, one per stored reading.
//
// Dump layout (bytes after the download header): groups of an 8-byte header (weighting AA = dBA,
// otherwise dBC; year-in-century, month, day, hour byte, minute, second, interval in seconds, all
// packed decimal), the marker AC and 2-byte packed-decimal readings (level x 10); then the end
// byte DD. Each reading is stamped with the group's start time advanced by the interval per
// reading on the local calendar (the process's time zone), so days, months and years roll over.
//
// The cursor and the group counter carry over between calls; one decoder per meter, one thread.
class LoggerDecoder {
public:
    static constexpr std::uint8_t kGroupMarker = 0xAC;
    static constexpr std::uint8_t kEndMarker = 0xDD;
    static constexpr std::size_t kGroupHeaderSize = 8;
    static constexpr std::size_t kReadingSize = 2;

    struct Result {
        std::vector<Sample> samples;  // in dump order
        // Readings not stored, by reason: every reading while no group header has ever set
        // the cursor (it has no time); readings that are not four decimal digits (their time
        // slot still passes) and a trailing single byte before a group marker or the end byte
        // (too short to be a reading; it takes no time slot).
        SkippedReadings skipped;
        // Group markers with fewer than 8 bytes before them: the group is counted but the
        // cursor keeps its previous time, unit and interval.
        long incompleteHeaders = 0;
    };

    // `dump` runs from the first byte after the download header up to and including the end
    // byte DD; bytes from the first DD on are ignored, and without a DD the whole span is read.
    // Readings before the first group marker carry the cursor as it was and the current group
    // number. A group's first reading carries the header's time as the calendar reads it (a
    // header with day 32 or a time in the daylight-saving gap moves on to the real instant),
    // so every time text is a valid one. Never fails: malformed parts are skipped and counted.
    Result decode(std::span<const std::uint8_t> dump);

    // Back to group 0, at the start of a new download. The cursor is kept.
    void resetGroup() { m_loggerGroup = 0; }

    int loggerGroup() const { return m_loggerGroup; }
    const LoggerCursor& cursor() const { return m_cursor; }

private:
    void readHeader(std::span<const std::uint8_t, kGroupHeaderSize> header);
    void storeReadings(std::span<const std::uint8_t> readings, Result& result);
    // Requires m_cursorSeconds.
    void advanceCursor(WallSeconds step);
    void setCursorTime(const LocalTime& t);
    LocalTime cursorTime() const;

    LoggerCursor m_cursor;
    int m_loggerGroup = 0;
    // Wall time of the cursor once a group header has set it (never unset afterwards);
    // advancing this instead of the calendar fields keeps steps of the interval exact through
    // daylight-saving changes.
    std::optional<WallSeconds> m_cursorSeconds;
    // The latest calendar conversion: time zone offsets change only at whole minutes, so later
    // instants of the same local minute follow from it without another conversion.
    std::optional<WallSeconds> m_convertedAt;
    LocalTime m_converted;
};

}  // namespace slm
