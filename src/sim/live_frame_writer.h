#pragma once

#include "sim/meter_model.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace slm {

// Builds the meter's 20-byte live frames.
//
// Layout (byte offsets):
//   0-1   A5 0D          frame start and level tag
//   2-3   level          four BCD digits, tenths last (12 34 = 123.4 dB)
//   4-5   A5 tt          optional status tag, slot 1
//   6     00
//   7     1B / 1C        A / C weighting
//   8-12  A5 06 H mm ss  meter clock: hour byte as hourCode(), minute and second in BCD
//   13-14 A5 0B / A5 0C  display tag (digits / bar follow the level), or 00 00
//   15-16 A5 tt          optional status tag, slot 2
//   17-18 A5 tt          optional status tag, slot 3
//   19    00
//
// Five optional tags share the three slots: speed (A5 02/03), MAX/MIN (A5 04/05/0E),
// REC (A5 0A/1A), range (A5 30/4B/4C/40) and over/under (A5 07/08/11). Tags whose value
// the receiver does not hold yet go first, then the others, least recently sent first:
// while nothing changes every tag is repeated at least every second frame, a single change
// shows in the next frame, and any set of changes within three. Leaving OVER for UNDER (or
// the reverse) takes two frames, A5 11 then the new tag, since a receiver applies A5 11
// after A5 07/08 within one frame.
//
// No frame holds the bytes FF, BB or DD, nor A5 0D anywhere but at its start; nor do those
// markers appear across byte boundaries in the frame's hex text (no byte has B, D or F as
// its high nibble).
class LiveFrameWriter {
public:
    static constexpr std::size_t kFrameSize = 20;
    using Frame = std::array<std::uint8_t, kFrameSize>;

    enum class DisplayTags {
        None,          // no A5 0B / A5 0C: digits and bar both follow the level
        DigitsAndBar,  // A5 0B on every fifth frame (digits update), A5 0C on the others (bar only)
    };

    struct Content {
        double level = 0.0;  // dB, shown with one decimal
        MeterModel::Indicators indicators;
        bool over = false;
        bool under = false;
        int hour = 0;  // the meter's clock
        int minute = 0;
        int second = 0;
    };

    explicit LiveFrameWriter(DisplayTags displayTags = DisplayTags::DigitsAndBar);

    Frame next(const Content& content);

    // Forget what the receiver was sent, so every tag counts as unsent again.
    void resetReceiver();

private:
    enum Kind { kSpeed, kMaxMin, kRec, kRange, kOverUnder, kKindCount };

    std::uint8_t tagFor(Kind kind, const Content& c, bool* settled) const;

    DisplayTags m_displayTags;
    std::uint64_t m_frameCount = 0;
    // What the receiver holds for each kind, as the tag code last sent (0: unknown).
    std::array<std::uint8_t, kKindCount> m_sentCode{};
    std::array<std::uint64_t, kKindCount> m_lastSentFrame{};
    bool m_receiverOver = true;   // the receiver's over/under flags, as far as they are known
    bool m_receiverUnder = true;
};

}  // namespace slm
