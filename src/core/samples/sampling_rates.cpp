#include "core/samples/sampling_rates.h"

#include "core/samples/number_text.h"

#include <cmath>

namespace slm {

int samplingPeriodMs(double seconds)
{
    // Rates like 0.1 are not exact in binary; a tiny epsilon keeps 0.3 * 1000 from
    // truncating to 299 while still truncating real fractions of a millisecond.
    return static_cast<int>(std::trunc(seconds * 1000.0 + 1e-6));
}

std::optional<int> rateIndexForText(const std::string& text)
{
    const std::optional<double> v = parseNumber(text);
    if (!v)
        return std::nullopt;
    for (std::size_t i = 0; i < kSamplingRates.size(); ++i)
        if (std::fabs(kSamplingRates[i].seconds - *v) < 1e-9)
            return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace slm
