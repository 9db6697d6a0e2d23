#pragma once

#include "core/common/local_time.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace slm {

struct LiveReading;

// Decodes the meter's 20-byte live frames into a LiveReading. Pure apart from its counter;
// one decoder per frame stream, used on one thread.
class LiveDecoder {
public:
    static constexpr std::size_t kFrameSize = 20;
    static constexpr std::uint8_t kFrameStart = 0xA5;  // first byte of the frame and of every tag
    static constexpr std::uint8_t kLevelTag = 0x0D;    // second byte of the frame

    // `frame` is one whole frame beginning A5 0D (the caller frames the stream). `today` is the
    // PC's local date for `stamp`; its time fields are ignored (the time comes from the meter).
    // Applies level, weighting, clock time and status tags to `reading`; `hold` is not touched.
    // Returns false when the level digits are not four decimal digits: `level` is then left as
    // it was and the frame is counted in rejectedLevels(); the rest of the frame still applies.
    bool decode(std::span<const std::uint8_t, kFrameSize> frame, const LocalTime& today, LiveReading& reading);

    // Frames whose level was not decimal, since construction.
    long rejectedLevels() const { return m_rejectedLevels; }

private:
    long m_rejectedLevels = 0;
};

}  // namespace slm
