// Feeds arbitrary bytes to the sample file reader (CSV or text, by the first line). Besides
// the sanitizers' checks it traps when a result breaks the reader's contract: a failure
// carries no samples, every sample read has a valid time text, a finite level, a known unit
// and a rate not below 0, and what was read writes out as CSV and reads back to the same
// times (wall times included) and levels.
#include "core/common/local_time.h"
#include "core/files/csv_file.h"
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
    for (const slm::Sample& s : r.samples) {
        check(s.group == 0 && std::isfinite(s.value) && std::isfinite(s.sampleRate));
        check(slm::parseTimeFields(s.timeText).has_value());
        if (csv)
            check((s.unit == "dBA" || s.unit == "dBC") && s.sampleRate >= 0.0);
    }
    if (!csv)
        return 0;
    const DataFileReadResult again = slm::parseCsvFile(slm::formatCsvFile(r.samples.samples()));
    check(again.ok() && again.samples.size() == r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        check(again.samples[i].timeText == r.samples[i].timeText);
        check(again.samples[i].wallTime == r.samples[i].wallTime);
        check(again.samples[i].unit == r.samples[i].unit);
        check(slm::formatFixed(again.samples[i].value, 2) == slm::formatFixed(r.samples[i].value, 2));
    }
    return 0;
}
