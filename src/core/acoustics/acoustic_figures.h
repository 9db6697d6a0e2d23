#pragma once

#include "core/acoustics/level_distribution.h"
#include "core/samples/sample.h"

#include <optional>
#include <span>
#include <string>

namespace slm {

// The acoustic figures of a set of N samples taken every `rate` seconds. A figure that is
// undefined (no samples, mixed weightings, a result that is not finite) is nullopt.
struct AcousticFigures {
    long count = 0;
    std::string unit;   // the samples' common unit ("dBA", "dBC"), kMixedUnit, empty without samples
    double rate = 0.0;  // seconds between samples: the first sample's sampleRate
    std::optional<double> duration;  // count·rate, seconds

    // The highest and lowest level (stay defined for mixed weightings).
    std::optional<double> max;
    std::optional<double> min;

    // Undefined for mixed weightings:
    std::optional<double> leq;         // energy mean, dB (LAeq or LCeq)
    std::optional<double> sel;         // sound exposure level: leq + 10·log10(count·rate / 1 s)
    PercentileLevels percentiles;      // L5, L10, L50, L90, L95
    std::optional<double> threshold;   // the threshold asked for, dB
    std::optional<double> timeAbove;   // (samples strictly above the threshold)·rate, seconds
    std::optional<double> percentAbove;  // 100 × (samples strictly above the threshold) / count

    bool operator==(const AcousticFigures&) const = default;
};

// "LAeq" for "dBA", "LCeq" for "dBC", "Leq" for any other unit.
std::string leqName(std::string_view unit);

// The figures of samples in any order (a whole table, the range between the cursors, a file,
// a logger group). threshold in dB; without one, the three threshold figures are nullopt.
AcousticFigures acousticFigures(std::span<const Sample> samples, std::optional<double> threshold = std::nullopt);

}  // namespace slm
