/*
 * Chooses the parser for a sample file from its first line: the data-file signature selects the
 * text reader, and a CSV header selects the CSV reader.
 */
#include "core/files/sample_file.h"

#include "core/files/csv_file.h"

namespace slm {

SampleFileFormat detectSampleFileFormat(std::string_view bytes)
{
    // With no LF, the whole input is the first line.
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    if (first.substr(0, kDataFileSignature.size()) == kDataFileSignature)
        return SampleFileFormat::Text;
    if (isCsvHeader(first))
        return SampleFileFormat::Csv;
    return SampleFileFormat::Unknown;
}

DataFileReadResult readSampleFile(std::string_view bytes)
{
    if (detectSampleFileFormat(bytes) == SampleFileFormat::Csv)
        return parseCsvFile(bytes);
    // Unknown also reaches parseDataFile.
    return parseDataFile(bytes);  // the text file, or WrongFormat
}

}  // namespace slm
