#pragma once

#include "core/files/data_file.h"
#include "core/samples/sample.h"

#include <span>
#include <string>
#include <string_view>

namespace slm {

// The CSV file (RFC 4180, UTF-8 without a byte order mark, every line ended by CR LF):
// the header row "time,level,unit,rate", then one row per sample: the time in ISO 8601
// local time with its UTC offset ("2026-12-08T14:05:09.300+01:00"; milliseconds only for
// samples that have a wall time), the level as "%.2f", the unit, the rate in seconds as "%.1f".
// Numbers never depend on the process's locale. Bytes only; files are the caller's.

inline constexpr const char* kCsvExtension = "csv";
inline constexpr std::string_view kCsvHeader = "time,level,unit,rate";

// The whole file for samples, in order. A sample without a wall time is written in whole
// seconds with the system zone's offset at its time text; one whose time text is not a
// valid time keeps that text in its time field (the file then does not read back).
std::string formatCsvFile(std::span<const Sample> samples);

// True when line (without its line end) is the CSV header row, after an optional UTF-8
// byte order mark.
bool isCsvHeader(std::string_view line);

// Reads a whole CSV file's bytes. Rows end at CR LF or LF; fields may be quoted (with ""
// for a quote, line ends allowed inside). Reading stops at the first empty line. Each row
// has four fields: an ISO 8601 time (a local time of the system zone when it has no
// offset; year 1900 or later), a whole number for the level, "dBA" or "dBC", a rate that
// is a finite number of seconds not below 0. A time with a fraction of a second gives the
// sample a wall time (the file's offset, or the system zone's when none is written). The time
// text is the row's local wall time in whole seconds. The result's sampleRate is the first
// row's rate. Errors name the line a row starts on (the header is line 1); nothing is
// returned unless the whole file reads.
DataFileReadResult parseCsvFile(std::string_view bytes);

}  // namespace slm
