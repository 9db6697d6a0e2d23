/*
 * Names the equivalent level after the weighting, and computes the figures of a finished span by
 * feeding every sample to an accumulator reserved to the span's size and reading it once.
 */
#include "core/acoustics/acoustic_figures.h"

#include "core/acoustics/acoustic_accumulator.h"

namespace slm {

std::string leqName(std::string_view unit)
{
    if (unit == "dBA")
        return "LAeq";
    if (unit == "dBC")
        return "LCeq";
    return "Leq";
}

AcousticFigures acousticFigures(std::span<const Sample> samples, std::optional<double> threshold)
{
    AcousticAccumulator accumulator;
    accumulator.reserve(samples.size());
    for (const Sample& s : samples)
        accumulator.add(s);
    return accumulator.figures(threshold);
}

}  // namespace slm
