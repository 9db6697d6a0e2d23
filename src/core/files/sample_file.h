#pragma once

#include "core/files/data_file.h"

#include <string_view>

namespace slm {

// The files of samples this program reads, told apart by their first line.
enum class SampleFileFormat {
    Text,     // the text data file (kDataFileSignature)
    Csv,      // the CSV file (kCsvHeader)
    Unknown,  // neither: kDataFormatWrongMessage
};

SampleFileFormat detectSampleFileFormat(std::string_view bytes);

// Reads a text data file or a CSV file by its first line (parseDataFile or parseCsvFile);
// WrongFormat with kDataFormatWrongMessage for anything else.
DataFileReadResult readSampleFile(std::string_view bytes);

}  // namespace slm
