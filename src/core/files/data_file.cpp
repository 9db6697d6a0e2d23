/*
 * Writes and reads the text data file, and holds helpers shared with the CSV reader.
 * quotedForMessage makes offending text printable, parseLevelField checks a level, and
 * wrongFormatResult and badLineResult build failure results. parseDataFile checks the signature
 * and takes the rate from the header. It then splits each line into time text, level and unit,
 * stopping at the first bad line.
 */
#include "core/files/data_file.h"

#include "core/common/local_time.h"
#include "core/samples/number_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace slm {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kQuotedMax = 48;

}  // namespace

std::string quotedForMessage(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // After 48 bytes the rest is replaced by "...", keeping messages short. A text of exactly
        // 48 bytes gets no ellipsis.
        if (i == kQuotedMax) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are written as hex as well, so the quoted text is unambiguous; a
        // tab becomes \x09.
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out += '"';
    return out;
}

std::optional<double> parseLevelField(std::string_view text, std::string* reason)
{
    const std::optional<double> level = parseNumber(text);
    if (!level) {
        *reason = quotedForMessage(text) + " is not a valid level.";
        return std::nullopt;
    }
    // A number that parses but lies outside 0 to 200 dB gets its own message.
    if (*level < kLowestLevelDb || *level > kHighestLevelDb) {
        *reason = quotedForMessage(text) + " is not a level from 0 to 200 dB.";
        return std::nullopt;
    }
    return level;
}

DataFileReadResult wrongFormatResult()
{
    DataFileReadResult r;
    r.status = DataFileReadResult::Status::WrongFormat;
    r.error = kDataFormatWrongMessage;
    return r;
}

DataFileReadResult badLineResult(int lineNumber, std::string reason)
{
    DataFileReadResult r;
    r.status = DataFileReadResult::Status::BadLine;
    r.errorLine = lineNumber;
    r.error = "Line " + std::to_string(lineNumber) + ": " + std::move(reason);
    return r;
}

namespace {

double headerRate(std::string_view header)
{
    // Example: a header ending ":1.0;" gives "1.0", which is read with parseLeadingNumber. A
    // missing colon or semicolon, or a semicolon before the colon, gives 0.
    const std::size_t colon = header.find(':');
    const std::size_t semicolon = header.find(';');
    if (colon == std::string_view::npos || semicolon == std::string_view::npos || semicolon <= colon)
        return 0.0;
    return parseLeadingNumber(header.substr(colon + 1, semicolon - colon - 1));
}

std::string_view dropFinalCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

struct LineFields {
    std::string_view timeText;
    std::string_view levelText;
    std::string_view unit;
    bool hasTwoCommas = false;
};

LineFields splitSampleLine(std::string_view line)
{
    LineFields f;
    const std::size_t c1 = line.find(',');
    // The time text itself contains one comma, so a line needs two: everything before the second
    // comma is the time, and the level runs to a third comma or the end. Example:
    // "08-12-2026,04:05:09, 62.40, dBA" gives the time "08-12-2026,04:05:09" and the level "
    // 62.40, dBA" cut at its comma to " 62.40".
    const std::size_t c2 = c1 == std::string_view::npos ? std::string_view::npos : line.find(',', c1 + 1);
    f.hasTwoCommas = c2 != std::string_view::npos;
    if (f.hasTwoCommas) {
        f.timeText = line.substr(0, c2);
        std::string_view rest = line.substr(c2 + 1);
        f.levelText = rest.substr(0, rest.find(','));
    }
    // The unit comes from the line's end, not from a field: the last four characters, less a final
    // CR and one leading blank, so ", dBA" ends as "dBA". A line of four characters or fewer is
    // taken whole.
    std::string_view unit = line.size() > 4 ? line.substr(line.size() - 4) : line;
    unit = dropFinalCr(unit);
    if (!unit.empty() && unit.front() == ' ')
        unit.remove_prefix(1);
    f.unit = unit;
    return f;
}

}  // namespace

std::string formatDataFile(std::span<const Sample> samples)
{
    std::string out;
    out.reserve(48 + samples.size() * 40);
    out += kDataFileSignature;
    out += ':';
    // Only the first sample's rate reaches the header, and it is 0.0 when there are no samples.
    out += formatFixed(samples.empty() ? 0.0 : samples.front().sampleRate, 1, 2);
    out += ';';
    out += kLineEnd;
    for (const Sample& s : samples) {
        out += s.timeText;
        out += ", ";
        out += formatFixed(s.value, 2, 5);
        out += ", ";
        out += s.unit;
        out += kLineEnd;
    }
    return out;
}

DataFileReadResult parseDataFile(std::string_view bytes)
{
    std::size_t pos = 0;
    // The next line without its LF; false at the end of the bytes.
    auto nextLine = [&](std::string_view& line) {
        if (pos >= bytes.size())
            return false;
        const std::size_t lf = bytes.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        line = bytes.substr(pos, end - pos);
        // A last line without an LF runs to the end of the bytes and moves pos there, so the next
        // call returns false.
        pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
        return true;
    };

    std::string_view header;
    // Only the signature prefix is compared; the rate is then read from the header with its CR
    // removed.
    if (!nextLine(header) || header.substr(0, kDataFileSignature.size()) != kDataFileSignature)
        return wrongFormatResult();
    const double rate = headerRate(dropFinalCr(header));

    std::vector<Sample> samples;
    // One sample per 32 bytes is a guess, capped at 65536 entries so a large file does not reserve
    // a huge block up front.
    samples.reserve(std::min<std::size_t>(bytes.size() / 32, 1u << 16));
    std::string_view raw;
    for (int lineNumber = 2; nextLine(raw); ++lineNumber) {
        const std::string_view line = dropFinalCr(raw);
        if (line.empty())
            break;
        const LineFields f = splitSampleLine(line);
        if (!f.hasTwoCommas)
            return badLineResult(lineNumber, quotedForMessage(line) + " is not a sample line (time, level, unit).");
        // The time is only validated here, without the mktime conversion, and the text is then
        // kept exactly as written.
        if (!parseTimeFields(f.timeText))
            return badLineResult(lineNumber, quotedForMessage(f.timeText) + " is not a valid time (day-month-year,hour:minute:second).");
        std::string reason;
        const std::optional<double> level = parseLevelField(f.levelText, &reason);
        if (!level)
            return badLineResult(lineNumber, std::move(reason));
        // Every sample gets the header's rate, whatever rates the file held when it was written.
        samples.push_back(Sample{*level, std::string(f.timeText), std::string(f.unit), 0, rate});
    }

    DataFileReadResult r;
    r.sampleRate = rate;
    r.samples = SampleTable(std::move(samples));
    return r;
}

}  // namespace slm
