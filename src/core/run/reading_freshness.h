#pragma once

#include "core/common/local_time.h"

#include <array>
#include <cstddef>
#include <optional>

namespace slm {

// Whether the live reading is current, so that a sampling tick records only a level the meter
// has just sent. A reading is current from the frame that carried it until the monotonic time
// since that frame exceeds staleAfterMs(): max(1000 ms, 3 x the median of the last 16
// intervals between frames), so a meter that sends every half second is never stale between
// two frames, and one that falls silent is stale within about a second.
//
// Bytes that are not frames keep a link alive but bring no reading: readingsMissing() says
// when the meter has sent bytes but no current reading for longer than staleAfterMs().
// Before the first frame of a link there is no reading at all.
//
// Times are SteadyMs of one monotonic clock; a time earlier than the last one seen counts as
// no time passed. Pure state, one thread.
class ReadingFreshness {
public:
    static constexpr SteadyMs kMinStaleMs = 1000;
    static constexpr std::size_t kIntervalCount = 16;
    static constexpr int kMedianFactor = 3;

    // A link was opened, closed or found silent: no reading until the next frame, and the
    // frame rhythm is learnt anew.
    void reset();
    // Bytes arrived at now (frames or not).
    void bytesReceived(SteadyMs now);
    // A frame with a level arrived at now. Several frames of one chunk count as one arrival.
    void frameDecoded(SteadyMs now);

    bool hasReading() const { return m_lastFrame.has_value(); }
    // A frame arrived and is at most staleAfterMs() old at now.
    bool current(SteadyMs now) const;
    // Bytes arrive but no frame has for longer than staleAfterMs() (since the link's first
    // bytes, or since the last frame).
    bool readingsMissing(SteadyMs now) const;
    SteadyMs staleAfterMs() const;

private:
    std::optional<SteadyMs> m_firstBytes;
    std::optional<SteadyMs> m_lastFrame;
    std::array<SteadyMs, kIntervalCount> m_intervals{};
    std::size_t m_intervalsKept = 0;
    std::size_t m_nextInterval = 0;
};

}  // namespace slm
