/*
 * Writes a run's header and samples as tab-separated text lines, each sealed with a CRC-32, and
 * reads such bytes back while tolerating damage. Writers build a line body with appendEscaped and
 * numberText, then sealed appends a tab, the body's checksum as 8 lower-case hex digits and LF.
 * Readers split on LF, and checkedFields verifies the checksum before any field is parsed by
 * readRecord or readJournalHeader. readJournal reads the header first, then walks the records, and
 * keeps validBytes at the end of the last good line.
 */
#include "core/files/journal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

namespace slm {

namespace {

constexpr std::string_view kRecordTag = "S";
constexpr std::size_t kHeaderFields = 4;  // magic, version, start time, rate
constexpr std::size_t kOldRecordFields = 5;  // tag, time text, level, unit, rate
// readRecord accepts either count, so version 1 and version 2 records can be mixed in one journal.
constexpr std::size_t kRecordFields = 7;     // ... then wallTime: ms, offset
constexpr std::size_t kChecksumDigits = 8;
constexpr char kHex[] = "0123456789abcdef";

// Standard reflected CRC-32 table: each entry is its index run through eight shift steps with the
// IEEE polynomial.
constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Built at compile time, so journalChecksum needs no setup call.
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::string numberText(double value)
{
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, ptr) : std::string("nan");
}

// Only a whole, finite number is accepted: empty text, trailing bytes, "nan" and "inf" all give
// nullopt.
std::optional<double> readNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Backslash is escaped too, so unescaped can decode without ambiguity; raw tabs and LFs never
// reach a line, keeping field and line splitting intact. For example, byte 0x01 becomes "\x01".
// Bytes from 0x80 up are copied unchanged.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
}

// Accepts both letter cases; checkedFields rejects upper case on its own.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Inverse of appendEscaped; a trailing lone backslash, an unknown escape or a short or non-hex \x
// sequence fails the whole field.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // Both digits at i+1 and i+2 must lie inside the text.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's ++i then moves past the second one.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

// A line with its checksum appended, LF included.
std::string sealed(std::string body)
{
    const std::uint32_t crc = journalChecksum(body);
    body += '\t';
    // Most significant nibble first, always 8 digits, e.g. 0x1a2b gives "00001a2b".
    for (int shift = 28; shift >= 0; shift -= 4)
        body += kHex[(crc >> shift) & 0xf];
    body += '\n';
    return body;
}

// The tab-separated fields of a line (LF excluded) whose checksum matches; nullopt otherwise.
std::optional<std::vector<std::string_view>> checkedFields(std::string_view line)
{
    // The checksum follows the last tab; escaped texts hold no raw tab, so rfind finds the right
    // one.
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.size() - tab - 1 != kChecksumDigits)
        return std::nullopt;
    std::uint32_t crc = 0;
    for (const char c : line.substr(tab + 1)) {
        const int v = hexValue(c);
        // Upper-case digits are refused, so a checksum has exactly the one spelling that sealed
        // writes.
        if (v < 0 || (c >= 'A' && c <= 'F'))
            return std::nullopt;
        crc = (crc << 4) | static_cast<std::uint32_t>(v);
    }
    const std::string_view body = line.substr(0, tab);
    // The checksum covers the body only, without the tab before it.
    if (journalChecksum(body) != crc)
        return std::nullopt;
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Empty fields are kept: "S\ta\t\t" splits into "S", "a", "", "". This is how empty ms and
    // offset fields survive.
    for (;;) {
        const std::size_t next = body.find('\t', start);
        fields.push_back(body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        if (next == std::string_view::npos)
            break;
        start = next + 1;
    }
    return fields;
}

template <typename Int>
std::optional<Int> readInteger(std::string_view text)
{
    Int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range value makes from_chars report an error, so an oversized offset fails instead
    // of wrapping.
    if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Sample> readRecord(std::string_view line)
{
    const auto fields = checkedFields(line);
    if (!fields || (fields->size() != kRecordFields && fields->size() != kOldRecordFields) || (*fields)[0] != kRecordTag)
        return std::nullopt;
    auto timeText = unescaped((*fields)[1]);
    const auto value = readNumber((*fields)[2]);
    auto unit = unescaped((*fields)[3]);
    const auto rate = readNumber((*fields)[4]);
    if (!timeText || !value || !unit || !rate)
        return std::nullopt;
    Sample s{*value, std::move(*timeText), std::move(*unit), 0, *rate};
    // Both fields empty means no wall time; if only one is empty, readInteger fails and the whole
    // record is dropped.
    if (fields->size() == kRecordFields && !((*fields)[5].empty() && (*fields)[6].empty())) {
        const auto ms = readInteger<std::int64_t>((*fields)[5]);
        const auto offset = readInteger<std::int32_t>((*fields)[6]);
        if (!ms || !offset)
            return std::nullopt;
        s.wallTime = WallTime{*ms, *offset};
    }
    return s;
}

// Matching the magic together with its tab keeps a first field such as "slmeter journalX" from
// passing.
std::string headerPrefix()
{
    return std::string(kJournalMagic) + '\t';
}

}  // namespace

// Starts at all ones and inverts the result; e.g. "123456789" gives 0xcbf43926.
std::uint32_t journalChecksum(std::string_view bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xffu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string formatJournalHeader(const JournalHeader& header)
{
    std::string body = headerPrefix();
    body += std::to_string(kJournalVersion);
    body += '\t';
    appendEscaped(body, header.startTime);
    body += '\t';
    body += numberText(header.sampleRate);
    return sealed(std::move(body));
}

std::string formatJournalRecord(const Sample& sample)
{
    std::string body(kRecordTag);
    body += '\t';
    appendEscaped(body, sample.timeText);
    body += '\t';
    body += numberText(sample.value);
    body += '\t';
    appendEscaped(body, sample.unit);
    body += '\t';
    body += numberText(sample.sampleRate);
    body += '\t';
    // With no wallTime, both fields stay empty, but the tab between them is still written, so
    // every record has 7 fields.
    if (sample.wallTime)
        body += std::to_string(sample.wallTime->timeMs);
    body += '\t';
    if (sample.wallTime)
        body += std::to_string(sample.wallTime->utcOffsetS);
    return sealed(std::move(body));
}

JournalReadResult readJournalHeader(std::string_view bytes)
{
    JournalReadResult r;
    const std::string prefix = headerPrefix();
    const std::size_t firstLf = bytes.find('\n');
    if (firstLf == std::string_view::npos) {
        // No complete line: a header still being written, or something else.
        const bool ours = bytes.size() <= prefix.size() ? std::string_view(prefix).substr(0, bytes.size()) == bytes
                                                        : bytes.substr(0, prefix.size()) == prefix;
        r.status = ours ? JournalReadResult::Status::Empty : JournalReadResult::Status::NotAJournal;
        return r;
    }
    const std::string_view first = bytes.substr(0, firstLf);
    if (first.substr(0, prefix.size()) != prefix) {
        r.status = JournalReadResult::Status::NotAJournal;
        return r;
    }
    // A first line with the magic but a bad checksum is still a journal: it reads as Ok with
    // headerDamaged. A version outside the readable range gives Unsupported.
    if (const auto fields = checkedFields(first); fields && fields->size() >= 2) {
        const auto version = readInteger<int>((*fields)[1]);
        if (!version || *version < kJournalOldestVersion || *version > kJournalVersion) {
            r.status = JournalReadResult::Status::Unsupported;
            return r;
        }
        // The version is readable but the field count is wrong, so the header counts as damaged.
        auto startTime = fields->size() == kHeaderFields ? unescaped((*fields)[2]) : std::nullopt;
        const auto rate = fields->size() == kHeaderFields ? readNumber((*fields)[3]) : std::nullopt;
        if (startTime && rate)
            r.header = JournalHeader{std::move(*startTime), *rate};
        else
            r.headerDamaged = true;
    } else {
        r.headerDamaged = true;
    }
    r.status = JournalReadResult::Status::Ok;
    // The header line counts as valid even when damaged, so a writer keeps it.
    r.validBytes = firstLf + 1;
    return r;
}

JournalReadResult readJournal(std::string_view bytes)
{
    JournalReadResult r = readJournalHeader(bytes);
    if (!r.ok())
        return r;
    const std::size_t firstLf = r.validBytes - 1;

    std::vector<Sample> samples;
    // Failed lines wait here until a later good record proves they were in the middle. For good,
    // bad, good, bad: damagedRecords is 1, tornTail is set, and validBytes ends after the second
    // good line.
    long badSinceLastGood = 0;
    std::size_t pos = firstLf + 1;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos) {
            // validBytes is not advanced, so a writer that takes over cuts off the partial line.
            r.tornTail = true;  // a record without its line end
            break;
        }
        if (auto sample = readRecord(bytes.substr(pos, lf - pos))) {
            r.damagedRecords += badSinceLastGood;
            badSinceLastGood = 0;
            samples.push_back(std::move(*sample));
            r.validBytes = lf + 1;
        } else {
            ++badSinceLastGood;
        }
        pos = lf + 1;
    }
    if (badSinceLastGood > 0)
        r.tornTail = true;
    if (r.headerDamaged && !samples.empty())
        r.header = JournalHeader{samples.front().timeText, samples.front().sampleRate};
    r.samples = SampleTable(std::move(samples));
    return r;
}

}  // namespace slm
