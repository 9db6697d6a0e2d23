// Feeds arbitrary bytes to the text data file reader. Besides the sanitizers' checks it
// traps when a result breaks the reader's contract: a failure carries no samples, every
// sample read has a valid time text and a finite level in group 0 with the header's
// rate, and what was read writes out and reads back to the same times and levels.
#include "core/common/local_time.h"
#include "core/files/data_file.h"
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
    const DataFileReadResult r = slm::parseDataFile(bytes);
    if (!r.ok()) {
        check(r.samples.empty() && !r.error.empty());
        check((r.status == DataFileReadResult::Status::BadLine) == (r.errorLine >= 2));
        return 0;
    }
    check(std::isfinite(r.sampleRate));
    for (const slm::Sample& s : r.samples) {
        check(s.group == 0 && s.sampleRate == r.sampleRate && std::isfinite(s.value));
        check(slm::parseTimeFields(s.timeText).has_value());
    }
    const DataFileReadResult again = slm::parseDataFile(slm::formatDataFile(r.samples.samples()));
    check(again.ok() && again.samples.size() == r.samples.size());
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        check(again.samples[i].timeText == r.samples[i].timeText);
        check(slm::formatFixed(again.samples[i].value, 2) == slm::formatFixed(r.samples[i].value, 2));
    }
    return 0;
}
