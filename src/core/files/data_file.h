#pragma once

#include "core/samples/sample.h"
#include "core/samples/sample_table.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace slm {

// The text data file: a header "TQ710 Sound Level Meter SamplingRate:%2.1f;" and one
// "%s, %5.2f, %s" line per sample (time text, level, unit), every line ended by CR LF,
// plain ASCII. These functions work on bytes only; opening, reading and writing files is
// the caller's (see io/file_io.h).

inline constexpr const char* kDataFileExtension = "txt";

// The header's first 36 characters, which a file must begin with to be read.
inline constexpr std::string_view kDataFileSignature = "TQ710 Sound Level Meter SamplingRate";

// The message for a file that does not begin with kDataFileSignature (caption "ERROR").
inline constexpr const char* kDataFormatWrongMessage = "Data Format is wrong!";

// The whole file for samples, in order. The header carries the first sample's rate; the
// other rates and the group numbers are not written. Callers do not save an empty list
// (it would give the header alone, with the rate 0.0).
std::string formatDataFile(std::span<const Sample> samples);

struct DataFileReadResult {
    enum class Status {
        Ok,
        WrongFormat,  // the first line does not begin with kDataFileSignature
        BadLine,      // a sample line without a valid time text or level
    };

    Status status = Status::Ok;
    // Ok: every sample of the file, group 0, each with the header's rate. Otherwise empty.
    SampleTable samples;
    // The header's rate in seconds: the text between its first colon and its first
    // semicolon read as atof reads it; 0 when absent or not a finite number.
    double sampleRate = 0.0;
    // BadLine: the 1-based line number in the file (the header is line 1); 0 otherwise.
    int errorLine = 0;
    // WrongFormat: kDataFormatWrongMessage. BadLine: "Line N: " and the reason, with the
    // offending text quoted and made printable. Empty when Ok.
    std::string error;

    bool ok() const { return status == Status::Ok; }
};

// For readers of sample files: the text in double quotes, bytes outside printable ASCII
// as \xNN, cut after 48 characters, so that a message never carries control sequences.
std::string quotedForMessage(std::string_view text);

// Sound levels a sample file may hold, in dB: no meter measures outside them.
inline constexpr double kLowestLevelDb = 0.0;
inline constexpr double kHighestLevelDb = 200.0;

// The level of a sample line's level field (a whole number, see parseNumber, from
// kLowestLevelDb to kHighestLevelDb), or nullopt with *reason set to the message naming the
// field ("\"x\" is not a valid level." or "\"x\" is not a level from 0 to 200 dB.").
std::optional<double> parseLevelField(std::string_view text, std::string* reason);

// A WrongFormat result with kDataFormatWrongMessage.
DataFileReadResult wrongFormatResult();

// A BadLine result: errorLine lineNumber, error "Line N: " + reason.
DataFileReadResult badLineResult(int lineNumber, std::string reason);

// Reads a whole file's bytes. Lines end at LF; a CR before the LF is dropped, so CR LF and
// LF-only files read the same. Reading stops at the first empty line. Each sample line is
// split at its second comma: the time text is everything before it and must be a valid
// time text as parseTimeFields reads it (exactly D-M-YYYY,h:mm:ss on the calendar, nothing
// else; a longer field is refused without being copied); the level is the text up to the
// next comma and must be a level as parseLevelField reads it; the unit is the line's last four characters less one
// leading blank. Nothing is returned unless the whole file reads.
DataFileReadResult parseDataFile(std::string_view bytes);

}  // namespace slm
