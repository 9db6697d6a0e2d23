/*
 * Builds live frames by writing the fixed fields and then choosing three of five status tags. For
 * each kind, tagFor() gives the code that matches the content and whether the receiver already
 * holds it. next() stable-sorts unsettled kinds first, then by the frame each was last sent, and
 * writes the first three. Sent codes, last-sent frames and the receiver's over/under flags persist
 * between calls and stand for what the receiver is assumed to show.
 */
#include "sim/live_frame_writer.h"

#include "sim/bcd.h"

#include <algorithm>

namespace slm {

namespace {

constexpr std::uint8_t kTagStart = 0xA5;
constexpr std::uint8_t kLevelTag = 0x0D;
constexpr std::uint8_t kClockTag = 0x06;
constexpr std::uint8_t kWeightingA = 0x1B;
constexpr std::uint8_t kWeightingC = 0x1C;
constexpr std::uint8_t kDigitsTag = 0x0B;
constexpr std::uint8_t kBarTag = 0x0C;
constexpr std::uint8_t kOverTag = 0x07;
constexpr std::uint8_t kUnderTag = 0x08;
constexpr std::uint8_t kInRangeTag = 0x11;
constexpr std::size_t kSlotOffsets[] = {4, 15, 17};
constexpr std::uint64_t kDigitsEvery = 5;

std::uint8_t rangeTag(int rangeCode)
{
    switch (rangeCode) {
    case 1: return 0x30;
    case 2: return 0x4B;
    case 3: return 0x4C;
    default: return 0x40;
    }
}

}  // namespace

LiveFrameWriter::LiveFrameWriter(DisplayTags displayTags)
    : m_displayTags(displayTags)
{
}

void LiveFrameWriter::resetReceiver()
{
    // Code 0 matches no tag, and with both flags set the over/under kind starts with the in-range
    // tag, so every kind is resent.
    m_sentCode.fill(0);
    m_receiverOver = true;
    m_receiverUnder = true;
}

// The tag that moves the receiver towards c for this kind; *settled is true when the
// receiver already holds what the tag says.
std::uint8_t LiveFrameWriter::tagFor(Kind kind, const Content& c, bool* settled) const
{
    std::uint8_t code = 0;
    switch (kind) {
    case kSpeed: code = c.indicators.fast ? 0x02 : 0x03; break;
    case kMaxMin:
        code = c.indicators.maxMin == MeterModel::MaxMin::Max   ? 0x04
               : c.indicators.maxMin == MeterModel::MaxMin::Min ? 0x05
                                                                : 0x0E;
        break;
    case kRec: code = c.indicators.recording ? 0x0A : 0x1A; break;
    case kRange: code = rangeTag(c.indicators.rangeCode); break;
    case kOverUnder:
        // A flag the receiver may still hold but the content lacks is cleared first. With the
        // receiver on OVER and the content UNDER, this gives A5 11 now and A5 08 in a later frame.
        if ((m_receiverOver && !c.over) || (m_receiverUnder && !c.under)) {
            *settled = false;
            return kInRangeTag;
        }
        code = c.under ? kUnderTag : c.over ? kOverTag : kInRangeTag;
        *settled = m_receiverOver == c.over && m_receiverUnder == c.under;
        return code;
    case kKindCount: break;
    }
    *settled = m_sentCode[kind] == code;
    return code;
}

LiveFrameWriter::Frame LiveFrameWriter::next(const Content& c)
{
    // Counting starts at 1, so a last-sent frame of 0 means never sent, and such a kind sorts
    // before any kind that was sent.
    const std::uint64_t frame = ++m_frameCount;
    Frame f{};
    f[0] = kTagStart;
    f[1] = kLevelTag;
    const auto level = levelToBcd(c.level);
    f[2] = level[0];
    f[3] = level[1];
    f[7] = c.indicators.weightingA ? kWeightingA : kWeightingC;
    f[8] = kTagStart;
    f[9] = kClockTag;
    f[10] = hourCode(std::clamp(c.hour, 0, 23));
    f[11] = toBcd(std::clamp(c.minute, 0, 59));
    f[12] = toBcd(std::clamp(c.second, 0, 59));
    if (m_displayTags == DisplayTags::DigitsAndBar) {
        f[13] = kTagStart;
        // (frame - 1) % 5 picks frames 1, 6, 11 and so on for the digits tag.
        f[14] = (frame - 1) % kDigitsEvery == 0 ? kDigitsTag : kBarTag;
    }

    struct Candidate {
        Kind kind;
        std::uint8_t code;
        bool settled;
    };
    std::array<Candidate, kKindCount> candidates{};
    for (int k = 0; k < kKindCount; ++k) {
        bool settled = false;
        const std::uint8_t code = tagFor(static_cast<Kind>(k), c, &settled);
        candidates[k] = {static_cast<Kind>(k), code, settled};
    }
    // The sort is stable, so ties keep the enum order: speed, MAX/MIN, REC, range, over/under.
    std::stable_sort(candidates.begin(), candidates.end(), [this](const Candidate& a, const Candidate& b) {
        if (a.settled != b.settled)
            return !a.settled;
        return m_lastSentFrame[a.kind] < m_lastSentFrame[b.kind];
    });

    for (std::size_t slot = 0; slot < std::size(kSlotOffsets); ++slot) {
        const Candidate& chosen = candidates[slot];
        f[kSlotOffsets[slot]] = kTagStart;
        f[kSlotOffsets[slot] + 1] = chosen.code;
        m_sentCode[chosen.kind] = chosen.code;
        m_lastSentFrame[chosen.kind] = frame;
        if (chosen.kind == kOverUnder) {
            // The in-range tag clears both flags, while OVER or UNDER sets only its own flag; this
            // matches the clear-before-switch rule in tagFor().
            if (chosen.code == kInRangeTag) {
                m_receiverOver = false;
                m_receiverUnder = false;
            } else if (chosen.code == kUnderTag) {
                m_receiverUnder = true;
            } else {
                m_receiverOver = true;
            }
        }
    }
    return f;
}

}  // namespace slm
