/*
 * Applies one already-framed 20-byte live frame to a LiveReading. The level comes from
 * packed-decimal bytes 2 and 3 and the weighting from byte 7. The clock time and status flags come
 * from A5 tag pairs found by a single scan. Most flags keep their value until a tag changes them;
 * only tag0B and tag0C are rewritten by every frame.
 */
#include "core/protocol/live_decoder.h"

#include "core/protocol/live_reading.h"
#include "core/protocol/meter_bcd.h"

#include <array>
#include <cstdio>

namespace slm {

namespace {

constexpr std::size_t kLevelOffset = 2;
constexpr std::size_t kWeightingOffset = 7;
constexpr std::uint8_t kWeightingA = 0x1B;
constexpr std::uint8_t kWeightingC = 0x1C;
constexpr std::uint8_t kTimeTag = 0x06;

}  // namespace

bool LiveDecoder::decode(std::span<const std::uint8_t, kFrameSize> frame, const LocalTime& today, LiveReading& reading)
{
    bool levelOk = false;
    if (const auto digits = bcdValue(frame[kLevelOffset], frame[kLevelOffset + 1])) {
        // Four digits are tenths of a dB; e.g. bytes 05 23 give 523, shown as 52.3.
        reading.level = *digits / 10.0;
        levelOk = true;
    } else {
        ++m_rejectedLevels;
    }

    // Any other value at byte 7 leaves the weighting as it was.
    if (frame[kWeightingOffset] == kWeightingA)
        reading.weightingA = true;
    else if (frame[kWeightingOffset] == kWeightingC)
        reading.weightingA = false;

    // Tags are whole byte pairs A5 <code> anywhere in the frame.
    std::array<bool, 256> tag{};
    std::size_t timeAt = kFrameSize;
    // The scan also marks 0D from the frame's own A5 0D at index 0; only the first A5 06 supplies
    // the time.
    for (std::size_t i = 0; i + 1 < kFrameSize; ++i) {
        if (frame[i] != kFrameStart)
            continue;
        tag[frame[i + 1]] = true;
        if (frame[i + 1] == kTimeTag && timeAt == kFrameSize)
            timeAt = i;
    }

    // A time tag cut off by the end of the frame carries no time: `stamp` stays.
    if (timeAt + 4 < kFrameSize) {
        char text[48];
        // Minutes and seconds are printed in hex, which writes a packed-decimal byte such as 0x45
        // as 45.
        std::snprintf(text, sizeof text, "%.2d-%.2d-%d,%.2d:%.2x:%.2x", today.day, today.month, today.year,
                      meterHour(frame[timeAt + 2]), static_cast<unsigned>(frame[timeAt + 3]),
                      static_cast<unsigned>(frame[timeAt + 4]));
        reading.stamp = text;
    }

    // Applied in this order, so of two conflicting tags the later one wins.
    if (tag[0x02])
        reading.fast = true;
    if (tag[0x03])
        reading.fast = false;
    if (tag[0x04]) {
        reading.maxHold = true;
        reading.minHold = false;
    }
    if (tag[0x05]) {
        reading.minHold = true;
        reading.maxHold = false;
    }
    if (tag[0x0E]) {
        reading.maxHold = false;
        reading.minHold = false;
    }
    if (tag[0x08])
        reading.under = true;
    if (tag[0x11]) {
        reading.under = false;
        reading.over = false;
    }
    // Comes after the 11 clear, so a frame carrying both 11 and 07 ends with over set.
    if (tag[0x07])
        reading.over = true;
    if (tag[0x0A])
        reading.recording = true;
    if (tag[0x1A])
        reading.recording = false;
    reading.tag0B = tag[0x0B];
    reading.tag0C = tag[0x0C];
    if (tag[0x30])
        reading.rangeCode = 1;
    if (tag[0x4B])
        reading.rangeCode = 2;
    if (tag[0x4C])
        reading.rangeCode = 3;
    if (tag[0x40])
        reading.rangeCode = 4;
    return levelOk;
}

}  // namespace slm
