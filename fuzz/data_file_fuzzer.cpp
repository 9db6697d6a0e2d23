// Feeds arbitrary bytes to the sample file reader, which reads the text data file or the CSV
// file by the first line. Besides the sanitizers' checks it traps when a result breaks the
// reader's contract: a failure carries no samples, every sample read has a valid time text
// and a finite level in group 0 (text: with the header's rate; CSV: a known unit and a rate
// not below 0), and what was read writes out in its format and reads back to the same times
// (CSV: wall times included) and levels.
#include "core/common/local_time.h"
#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "core/files/sample_file.h"
#include "core/samples/number_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using slm::DataFileReadResult;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DataFileReadResult r = slm::readSampleFile(bytes);
    if (!r.ok()) {
        check(r.samples.empty() && !r.error.empty());
        check((r.status == DataFileReadResult::Status::BadLine) == (r.errorLine >= 2));
        return 0;
    }
    const bool csv = slm::detectSampleFileFormat(bytes) == slm::SampleFileFormat::Csv;
    check(std::isfinite(r.sampleRate));
    for (const slm::Sample& s : r.samples) {
        check(s.group == 0 && std::isfinite(s.value) && slm::parseTimeFields(s.timeText).has_value());
        if (csv)
            check((s.unit == "dBA" || s.unit == "dBC") && std::isfinite(s.sampleRate) && s.sampleRate >= 0.0);
        else
            check(s.sampleRate == r.sampleRate && !s.wallTime);
    }
    const auto samples = r.samples.samples();
    const DataFileReadResult again
        = csv ? slm::parseCsvFile(slm::formatCsvFile(samples)) : slm::parseDataFile(slm::formatDataFile(samples));
    check(again.ok() && again.samples.size() == r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        check(again.samples[i].timeText == r.samples[i].timeText);
        check(!csv || (again.samples[i].wallTime == r.samples[i].wallTime && again.samples[i].unit == r.samples[i].unit));
        check(slm::formatFixed(again.samples[i].value, 2) == slm::formatFixed(r.samples[i].value, 2));
    }
    return 0;
}
