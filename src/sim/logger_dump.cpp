/*
 * Turns logger groups into the byte answer to a download request, and can damage such an answer.
 * encodeLoggerAnswer validates each group, totals the body and checks that the size field fits 16
 * bits. It then writes the header, each group's header, marker and readings, and the end byte.
 * damageLoggerAnswer edits an encoded answer in place, and demoLoggerGroups samples seeded
 * LevelProfile waves into three fixed groups.
 */
#include "sim/logger_dump.h"

#include "sim/bcd.h"
#include "sim/level_profile.h"

#include <algorithm>

namespace slm {

namespace {

constexpr std::uint8_t kHeaderByte = 0xBB;
constexpr std::uint8_t kGroupMarker = 0xAC;
constexpr std::uint8_t kEndByte = 0xDD;
constexpr std::uint8_t kWeightingA = 0xAA;
constexpr std::uint8_t kWeightingC = 0xCC;
constexpr int kMaxSize = 0xFFFF;

// Writes the message only when error is non-null. It returns false so callers can return its
// result directly.
bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool validate(const LoggerGroup& g, std::size_t index, std::string* error)
{
    // Groups are numbered from 1 in messages.
    const std::string which = "logger group " + std::to_string(index + 1) + ": ";
    const LocalTime& t = g.start;
    if (t.year < 2000 || t.year > 2099)
        return fail(error, which + "year outside 2000..2099");
    // The day accepts 1..31 for every month.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return fail(error, which + "date out of range");
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return fail(error, which + "time out of range");
    if (g.intervalSeconds < 0 || g.intervalSeconds > 99)
        return fail(error, which + "interval outside 0..99 s");
    for (double level : g.levels) {
        // Written as a negated range test so that NaN fails too.
        if (!(level >= 0.0 && level <= 999.9))
            return fail(error, which + "level outside 0.0..999.9 dB");
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeLoggerAnswer(const std::vector<LoggerGroup>& groups, std::string* error)
{
    // This answer has no group or end byte and needs no validation.
    if (groups.empty())
        return std::vector<std::uint8_t>{kHeaderByte, 0x00, kEmptyLoggerSize};

    // Counts the bytes after the size field: per group, 8 header bytes plus AC and 2 bytes per
    // reading, then the final DD. One group of 3 readings gives 1 + 9 + 6 = 16, so N = 114.
    std::size_t body = 1;  // DD
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!validate(groups[i], i, error))
            return std::nullopt;
        body += 9 + 2 * groups[i].levels.size();
    }
    // Checked on size_t, before the narrowing to int.
    if (body + kLoggerSizeBias > static_cast<std::size_t>(kMaxSize)) {
        fail(error, "logger contents too large: " + std::to_string(body) + " bytes, at most "
                        + std::to_string(kMaxSize - kLoggerSizeBias));
        return std::nullopt;
    }
    const auto size = static_cast<int>(body) + kLoggerSizeBias;

    std::vector<std::uint8_t> out;
    out.reserve(3 + body);
    out.push_back(kHeaderByte);
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size & 0xFF));
    for (const LoggerGroup& g : groups) {
        out.push_back(g.weightingA ? kWeightingA : kWeightingC);
        // The year keeps only its last two digits, so 2024 is written as 0x24.
        out.push_back(toBcd(g.start.year % 100));
        out.push_back(toBcd(g.start.month));
        out.push_back(toBcd(g.start.day));
        out.push_back(hourCode(g.start.hour));
        out.push_back(toBcd(g.start.minute));
        out.push_back(toBcd(g.start.second));
        out.push_back(toBcd(g.intervalSeconds));
        out.push_back(kGroupMarker);
        for (double level : g.levels) {
            const auto bcd = levelToBcd(level);
            out.push_back(bcd[0]);
            out.push_back(bcd[1]);
        }
    }
    out.push_back(kEndByte);
    return out;
}

void damageLoggerAnswer(std::vector<std::uint8_t>& answer)
{
    constexpr std::size_t kFirstHeader = 3;                       // after BB and the size
    // After the 2 bytes are inserted, the first group header starts at 5, its AC sits at 13 and
    // its first reading at 14.
    constexpr std::size_t kFirstReading = kFirstHeader + 2 + 9;  // after the reading put before it, 8 + AC
    // 15 bytes is the shortest answer with one group holding one reading.
    if (answer.size() < kFirstHeader + 9 + 2 + 1)
        return;
    answer.insert(answer.begin() + kFirstHeader, {0x45, 0x01});
    const int size = ((answer[1] << 8) | answer[2]) + 2;
    answer[1] = static_cast<std::uint8_t>(size >> 8);
    answer[2] = static_cast<std::uint8_t>(size & 0xFF);
    // 0x4A has A as its low nibble, so the byte is not a BCD pair.
    answer[kFirstReading] = 0x4A;
}

std::vector<LoggerGroup> demoLoggerGroups()
{
    auto levels = [](std::uint32_t seed, double base, int count, int interval) {
        const LevelProfile profile = LevelProfile::wave(seed, base);
        std::vector<double> out;
        for (int i = 0; i < count; ++i)
            out.push_back(profile.levelAt(static_cast<double>(i) * std::max(interval, 1)));
        return out;
    };
    return {
        LoggerGroup{true, LocalTime{2024, 3, 15, 9, 5, 0}, 1, levels(11, 55.0, 120, 1)},
        LoggerGroup{false, LocalTime{2024, 3, 15, 14, 30, 0}, 2, levels(12, 72.0, 90, 2)},
        LoggerGroup{true, LocalTime{2024, 3, 31, 23, 55, 0}, 10, levels(13, 48.0, 60, 10)},
    };
}

}  // namespace slm
