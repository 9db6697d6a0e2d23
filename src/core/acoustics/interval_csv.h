#pragma once

#include "core/acoustics/interval_levels.h"

#include <span>
#include <string>

namespace slm {

inline constexpr const char* kIntervalCsvHeader = "start,count,leq,max,min,l10,l90";

// Interval rows as CSV (RFC 4180): the header line kIntervalCsvHeader, then one line per row;
// lines end in CR LF; a field holding a comma or a double quote is quoted (the start text
// always is). Numbers are the shortest text that reads back exactly; an undefined figure is
// an empty field.
std::string formatIntervalCsv(std::span<const IntervalLevel> rows);

}  // namespace slm
