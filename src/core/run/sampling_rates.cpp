#include "core/run/sampling_rates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace slm {

int samplingPeriodMs(double seconds)
{
    // Rates like 0.1 are not exact in binary; a tiny epsilon keeps 0.3 * 1000 from
    // truncating to 299 while still truncating real fractions of a millisecond.
    return static_cast<int>(std::trunc(seconds * 1000.0 + 1e-6));
}

std::optional<int> rateIndexForText(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        return std::nullopt;
    for (std::size_t i = 0; i < kSamplingRates.size(); ++i)
        if (std::fabs(kSamplingRates[i].seconds - v) < 1e-9)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> rateIndexForSeconds(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    for (std::size_t i = 0; i < kSamplingRates.size(); ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%.1f", kSamplingRates[i].seconds);
        if (std::string(text) == entry)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace slm
