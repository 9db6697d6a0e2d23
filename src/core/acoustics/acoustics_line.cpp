/*
 * Formats AcousticFigures as the one-line summary described in its header.
 */
#include "core/acoustics/acoustics_line.h"

#include "core/acoustics/weighting_tracker.h"
#include "core/samples/number_text.h"

namespace slm {

std::string acousticsLine(const AcousticFigures& f, int decimals)
{
    if (f.count == 0)
        return {};
    // Mixed weighting is checked before any number, so no figure is shown for such samples.
    if (f.unit == kMixedUnit)
        return "Leq, L10, L50, L90, SEL: none (mixed A and C weighting)";
    // An undefined figure reads "-" and keeps its place in the line.
    const auto number = [decimals](const std::optional<double>& v) { return v ? formatFixed(*v, decimals) : std::string("-"); };
    std::string line = leqName(f.unit) + " " + number(f.leq) + " dB  L10 " + number(f.percentiles.l10) + "  L50 "
                     + number(f.percentiles.l50) + "  L90 " + number(f.percentiles.l90) + "  SEL " + number(f.sel) + " dB";
    // The threshold part appears only when a threshold was asked for; its time and percentage may
    // each read "-".
    if (f.threshold)
        line += "  above " + formatFixed(*f.threshold, decimals) + " dB: " + number(f.timeAbove) + " s (" + number(f.percentAbove)
              + " %)";
    return line;
}

}  // namespace slm
