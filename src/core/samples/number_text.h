#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace slm {

// Number <-> text conversions for files and read-outs. They never depend on the process's
// locale (a GUI process runs with the user's locale, where the decimal separator may be a
// comma): the text is always what printf and atof give in the "C" locale.

// printf("%*.*f", width, decimals, value): fixed notation, rounded as printf rounds, padded
// on the left with blanks to at least width characters. decimals: 0 to 20.
std::string formatFixed(double value, int decimals, int width = 0);

// atof: leading white space skipped, the longest leading decimal (or hexadecimal) number
// used, 0 when there is none. A result that is not finite (overflow, "inf", "nan") also
// gives 0, so a number read this way is always safe to compute with.
double parseLeadingNumber(std::string_view text);

// A whole decimal number: optional blanks, an optional sign, digits with an optional
// fraction and exponent, optional blanks, nothing else. nullopt for anything else and for
// values that are not finite.
std::optional<double> parseNumber(std::string_view text);

}  // namespace slm
