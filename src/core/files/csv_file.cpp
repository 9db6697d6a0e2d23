/*
 * Writes and reads the CSV sample file. formatCsvFile writes the header and then one row per
 * sample, using csvTime to turn each sample's time into ISO 8601. parseCsvFile checks the header
 * line and then pulls rows from CsvRows, a quote-aware reader that counts lines. rowSample turns
 * each row's four fields into a Sample or a reason. The first failing row ends reading with a
 * BadLine result naming the line that row starts on.
 */
#include "core/files/csv_file.h"

#include "core/common/csv_field.h"
#include "core/common/iso_time.h"
#include "core/common/local_time.h"
#include "core/samples/number_text.h"
#include "core/samples/sample_time.h"

#include <optional>
#include <utility>
#include <vector>

namespace slm {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The wall time of a sample without one is its time text's fields as written, with the
// zone's offset at that time: even a time text that the zone skips (the hour that daylight
// saving jumps over) reads back to the same text.
std::string csvTime(const Sample& s)
{
    // A sample with a wall time is written as that instant, with its stored offset and
    // milliseconds.
    if (s.wallTime)
        return formatIsoTime(s.wallTime->timeMs, s.wallTime->utcOffsetS, true);
    const auto fields = parseTimeFields(s.timeText);
    const auto wall = sampleWallTime(s);
    // A time text that is not a valid time, or whose wall time cannot be found, is written
    // unchanged.
    if (!fields || !wall)
        return s.timeText;
    // The fields are counted as if they were UTC, and then the zone's offset is subtracted, so
    // formatIsoTime adds it back and shows the same fields. Example: 08-12-2026,14:05:09 with an
    // offset of 3600 gives the instant 13:05:09 UTC and the text 2026-12-08T14:05:09+01:00.
    const std::int64_t localSeconds = daysFromCivil(fields->year, fields->month, fields->day) * 86400
                                      + fields->hour * 3600 + fields->minute * 60 + fields->second;
    return formatIsoTime((localSeconds - wall->utcOffsetS) * 1000, wall->utcOffsetS, false);
}

// Reads RFC 4180 rows from bytes, tracking the line each row starts on.
class CsvRows {
public:
    explicit CsvRows(std::string_view bytes) : m_bytes(bytes) {}

    enum class Step { Row, End, Unterminated, BadQuote };

    // The next row's fields; End at the end of the bytes or at an empty line.
    Step next(std::vector<std::string>& fields)
    {
        fields.clear();
        // The line is taken before reading, so a row whose quoted field spans lines still reports
        // the line where the row starts.
        m_rowLine = m_line;
        // An empty line ends reading just like the end of the bytes; anything after it is never
        // looked at.
        if (m_pos >= m_bytes.size() || atLineEnd())
            return Step::End;
        std::string field;
        for (;;) {
            // In a quoted field, "" stands for one quote and line ends are kept and counted. After
            // the closing quote only a comma, a line end or the end of the bytes may follow, so
            // "a"b is BadQuote.
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_bytes.size())
                        return Step::Unterminated;
                    const char c = m_bytes[m_pos++];
                    if (c == '"') {
                        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
                            field += '"';
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n')
                        ++m_line;
                    field += c;
                }
                if (m_pos < m_bytes.size() && m_bytes[m_pos] != ',' && !atLineEnd())
                    return Step::BadQuote;
            } else {
                // An unquoted field runs to a comma or a line end, and any quote inside it is
                // refused. A lone CR without a following LF stays part of the field.
                while (m_pos < m_bytes.size() && m_bytes[m_pos] != ',' && !atLineEnd()) {
                    if (m_bytes[m_pos] == '"')
                        return Step::BadQuote;
                    field += m_bytes[m_pos++];
                }
            }
            fields.push_back(std::move(field));
            field.clear();
            // A comma means another field follows, so a trailing comma gives an empty last field.
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            skipLineEnd();
            return Step::Row;
        }
    }

    int rowLine() const { return m_rowLine; }

private:
    bool atLineEnd() const
    {
        if (m_pos >= m_bytes.size())
            return false;
        // Only LF or CR LF ends a line.
        return m_bytes[m_pos] == '\n' || (m_bytes[m_pos] == '\r' && m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '\n');
    }
    void skipLineEnd()
    {
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n') {
            ++m_pos;
            ++m_line;
        }
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_rowLine = 1;
};

std::string joined(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += fields[i];
    }
    return out;
}

// The sample of one row's fields, or the reason it is not one.
std::optional<Sample> rowSample(const std::vector<std::string>& f, std::string& reason)
{
    if (f.size() != 4) {
        reason = quotedForMessage(joined(f)) + " is not a sample row (time, level, unit, rate).";
        return std::nullopt;
    }
    const auto time = parseIsoTimeParts(f[0]);
    // The offset is the one written in the text or, when none is written, the system zone's offset
    // at that instant. That offset decides the local fields that become the time text.
    const std::int32_t offset = !time ? 0 : time->utcOffsetS ? *time->utcOffsetS : wallTimeAt(time->timeMs).utcOffsetS;
    const LocalTime local = time ? localTimeAt(time->timeMs, offset) : LocalTime{};
    // The 1900 floor matches parseTimeFields, so the time text built here stays a valid time text.
    if (!time || local.year < 1900) {
        reason = quotedForMessage(f[0]) + " is not a valid time (ISO 8601, e.g. 2026-12-08T14:05:09+01:00).";
        return std::nullopt;
    }
    const auto level = parseLevelField(f[1], &reason);
    if (!level)
        return std::nullopt;
    if (f[2] != "dBA" && f[2] != "dBC") {
        reason = quotedForMessage(f[2]) + " is not a unit (dBA or dBC).";
        return std::nullopt;
    }
    const auto rate = parseNumber(f[3]);
    if (!rate || *rate < 0.0) {
        reason = quotedForMessage(f[3]) + " is not a valid rate in seconds.";
        return std::nullopt;
    }
    // The time text keeps whole seconds only. A time written with a fraction also keeps its exact
    // instant and offset as the wall time.
    Sample s{*level, formatSampleTime(local), f[2], 0, *rate};
    if (time->hasMillis)
        s.wallTime = WallTime{time->timeMs, offset};
    return s;
}

}  // namespace

std::string formatCsvFile(std::span<const Sample> samples)
{
    std::string out;
    // The reserve is a size guess of about 48 bytes per row; rows may be longer.
    out.reserve(32 + samples.size() * 48);
    out += kCsvHeader;
    out += kLineEnd;
    for (const Sample& s : samples) {
        // Time and unit go through csvField, while the level is written with 2 decimals and the
        // rate with 1.
        out += csvField(csvTime(s));
        out += ',';
        out += formatFixed(s.value, 2);
        out += ',';
        out += csvField(s.unit);
        out += ',';
        out += formatFixed(s.sampleRate, 1);
        out += kLineEnd;
    }
    return out;
}

bool isCsvHeader(std::string_view line)
{
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == kCsvHeader;
}

DataFileReadResult parseCsvFile(std::string_view bytes)
{
    // The header check sees only the first line, with an optional byte order mark and a CR
    // allowed. For a file with no LF, npos makes substr take everything.
    const std::size_t lf = bytes.find('\n');
    if (!isCsvHeader(bytes.substr(0, lf)))
        return wrongFormatResult();
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        bytes.remove_prefix(kByteOrderMark.size());

    CsvRows rows(bytes);
    std::vector<std::string> fields;
    // The header row's step is ignored because the header was already checked.
    rows.next(fields);  // the header, checked above
    std::vector<Sample> samples;
    for (;;) {
        const CsvRows::Step step = rows.next(fields);
        if (step == CsvRows::Step::End)
            break;
        if (step == CsvRows::Step::Unterminated)
            return badLineResult(rows.rowLine(), "a quoted field is not closed.");
        if (step == CsvRows::Step::BadQuote)
            return badLineResult(rows.rowLine(), "a quote inside a field that is not quoted as a whole.");
        std::string reason;
        auto sample = rowSample(fields, reason);
        if (!sample)
            return badLineResult(rows.rowLine(), std::move(reason));
        samples.push_back(std::move(*sample));
    }

    DataFileReadResult r;
    // A file holding only the header gives no samples and a rate of 0.
    r.sampleRate = samples.empty() ? 0.0 : samples.front().sampleRate;
    r.samples = SampleTable(std::move(samples));
    return r;
}

}  // namespace slm
