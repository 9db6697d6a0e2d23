#pragma once

#include "core/common/local_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace slm {

// One recording run stored in the simulated meter's data logger.
struct LoggerGroup {
    bool weightingA = true;   // A weighting, or C
    LocalTime start;          // time of the first reading; year 2000..2099
    int intervalSeconds = 1;  // 0..99
    std::vector<double> levels;  // dB, 0.0 .. 999.9, stored with one decimal
};

// The meter's answer to the download request for groups:
//   BB, N (16 bits, high byte first), then per group an 8-byte header
//   (AA = A weighting or CC = C weighting, BCD year within the century, BCD month, BCD day,
//   hourCode(hour), BCD minute, BCD second, BCD interval), AC, two BCD bytes per reading
//   (level x 10), and finally DD.
// N = 98 + the bytes after the size up to and including DD, so a receiver's expected byte
// count N - 98 is exactly what follows the header. No groups gives the empty-logger answer
// BB 00 64 with nothing after it.
// nullopt with *error set when a field is out of range or N would exceed 65535.
std::optional<std::vector<std::uint8_t>> encodeLoggerAnswer(const std::vector<LoggerGroup>& groups,
                                                            std::string* error = nullptr);

// An answer of encodeLoggerAnswer (with at least one reading) damaged as a worn connection or
// memory would: one reading inserted before the first group header, and the first group's first
// reading made not decimal; the size field grows to match. A receiver stores all other readings
// and skips these two.
void damageLoggerAnswer(std::vector<std::uint8_t>& answer);

inline constexpr int kLoggerSizeBias = 98;
inline constexpr int kEmptyLoggerSize = 100;

// Three groups for demonstrations: A weighting at 1 s, C weighting at 2 s, and A weighting
// at 10 s crossing midnight into a new month.
std::vector<LoggerGroup> demoLoggerGroups();

}  // namespace slm
