#pragma once

#include "core/samples/sample.h"
#include "core/samples/sample_statistics.h"

#include <span>
#include <string>

namespace slm {

// The tab-separated ".xls" export: five statistics lines, a title line and one row per
// sample; every line ends with a tab and CR LF; plain ASCII; never read back.

inline constexpr const char* kSpreadsheetExtension = "xls";

// Which window exports. The data-logger window's maximum line carries one more blank
// before its final tab; everything else is the same.
enum class SpreadsheetVariant { Monitoring, DataLogger };

// The whole file for samples (in order, numbered from 1) and stats. Callers do not export
// an empty list.
std::string formatSpreadsheet(std::span<const Sample> samples, const SampleStatistics& stats,
                              SpreadsheetVariant variant);

}  // namespace slm
