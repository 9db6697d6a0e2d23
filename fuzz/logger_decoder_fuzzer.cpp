// The logger decoder over arbitrary dumps: every stored sample must be well formed (its time
// text one that the data file and the graph accept), and readings are never counted twice.

#include "core/protocol/logger_decoder.h"

#include "core/common/local_time.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>

namespace {

void check(bool ok, const char* what, int line)
{
    if (!ok) {
        std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, line, what);
        std::abort();
    }
}

#define require(ok) check((ok), #ok, __LINE__)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> dump(data, size);
    const std::size_t body = static_cast<std::size_t>(std::find(dump.begin(), dump.end(), slm::LoggerDecoder::kEndMarker) - dump.begin());
    const auto markers = std::count(dump.begin(), dump.begin() + static_cast<long>(body), slm::LoggerDecoder::kGroupMarker);

    slm::LoggerDecoder decoder;
    const auto r = decoder.decode(dump);
    require(decoder.loggerGroup() == markers);
    require(r.incompleteHeaders <= markers);
    require(r.samples.size() + static_cast<std::size_t>(r.skipped.total()) <= body / 2 + static_cast<std::size_t>(markers) + 1);
    for (const slm::Sample& s : r.samples) {
        require(s.value >= 0.0 && s.value <= 999.9);
        require(s.unit == "dBA" || s.unit == "dBC");
        require(s.group >= 0 && s.group <= markers);
        require(s.sampleRate >= 0.0 && s.sampleRate <= 99.0);
        require(slm::parseTimeFields(s.timeText).has_value());
    }
    // A second download continues from the cursor the first one left: readings before the
    // first header, skipped without a cursor, may now be stored; none is lost or gained.
    decoder.resetGroup();
    const auto again = decoder.decode(dump);
    require(again.samples.size() >= r.samples.size());
    require(again.samples.size() + static_cast<std::size_t>(again.skipped.total())
            == r.samples.size() + static_cast<std::size_t>(r.skipped.total()));
    return 0;
}
