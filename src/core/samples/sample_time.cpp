/*
 * Turns sample instants into wall-clock times carrying the system zone's UTC offset, and turns
 * those back into display text. A sample's own wallTime wins; otherwise its time text is parsed.
 */
#include "core/samples/sample_time.h"

#include "core/common/iso_time.h"
#include "core/common/local_time.h"

namespace slm {

namespace {

std::int64_t floorSeconds(std::int64_t timeMs)
{
    // Rounds toward negative infinity, so an instant before the epoch takes the offset of the
    // whole second it falls in: -1500 ms gives -((1500 + 999) / 1000) = -2, not -1.
    return timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000);
}

}  // namespace

WallTime wallTimeAt(std::int64_t timeMs)
{
    return WallTime{timeMs, utcOffsetAt(floorSeconds(timeMs))};
}

std::string sampleTimeText(const WallTime& clock)
{
    return formatSampleTime(localTimeAt(clock.timeMs, clock.utcOffsetS));
}

std::optional<WallTime> sampleWallTime(const Sample& sample)
{
    if (sample.wallTime)
        return sample.wallTime;
    const auto seconds = parseTimeText(sample.timeText);
    if (!seconds)
        return std::nullopt;
    return WallTime{*seconds * 1000, utcOffsetAt(*seconds)};
}

}  // namespace slm
