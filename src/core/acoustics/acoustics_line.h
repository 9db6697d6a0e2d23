#pragma once

#include "core/acoustics/acoustic_figures.h"

#include <string>

namespace slm {

// The acoustic figures of a printout or report in one line, levels with `decimals` decimals:
// "LAeq 75.22 dB  L10 76.50  L50 66.40  L90 62.98  SEL 85.22 dB" and, with a threshold,
// "  above 70.00 dB: 3.10 s (31.00 %)". Samples that mix weightings give
// "Leq, L10, L50, L90, SEL: none (mixed A and C weighting)"; a figure that is undefined
// reads "-". Empty without samples.
std::string acousticsLine(const AcousticFigures& figures, int decimals);

}  // namespace slm
