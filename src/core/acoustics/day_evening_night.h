#pragma once

#include "core/samples/sample.h"

#include <optional>
#include <span>

namespace slm {

// Day, evening and night levels of samples from any number of days, pooled by clock time:
// the energy mean of the samples timed in [07:00:00, 19:00:00), [19:00:00, 23:00:00) and
// [23:00:00, 07:00:00). A period without samples has no level; all are nullopt when the
// samples mix weightings. Samples whose time text is not a valid time belong to no period.
struct DayEveningNight {
    std::optional<double> lday;
    std::optional<double> levening;
    std::optional<double> lnight;
    // 10·log10((12·10^(lday/10) + 4·10^((levening+5)/10) + 8·10^((lnight+10)/10)) / 24),
    // only when all three periods hold samples.
    std::optional<double> lden;

    bool operator==(const DayEveningNight&) const = default;
};

DayEveningNight dayEveningNight(std::span<const Sample> samples);

}  // namespace slm
