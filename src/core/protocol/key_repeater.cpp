/*
 * Tracks at most one repetition per meter key. press sends the code once and remembers the watched
 * indicator's value, and poll resends the code after each pause of that key. Resending stops when
 * that value changes, the link dies or reopens, or the send limit is reached. The owner writes the
 * returned codes and acts on the reports, and nextDue tells it when a poll is next needed. poll
 * must also run after each decoded live frame, because only a new reading can show the effect.
 */
#include "core/protocol/key_repeater.h"

#include "core/protocol/live_reading.h"

namespace slm {

std::optional<std::uint8_t> KeyRepeater::press(int keyIndex, const LiveReading& atPress, bool linkAlive,
                                               std::uint64_t linkGeneration, SteadyMs now)
{
    const MeterKeySpec* key = meterKey(keyIndex);
    if (!key || !linkAlive)
        return std::nullopt;
    Repetition& rep = m_repetitions[static_cast<std::size_t>(keyIndex)];
    if (rep.active)
        return std::nullopt;

    Indicator indicator;
    switch (key->watched) {
    case WatchedIndicator::None:
        // A key with no watched indicator is sent once and never repeated.
        return key->code;
    case WatchedIndicator::Recording:
        indicator = Indicator::Recording;
        break;
    case WatchedIndicator::MaxMin:
        // When MIN is showing, the press is judged by MIN changing, otherwise by MAX changing.
        indicator = atPress.minHold ? Indicator::MinHold : Indicator::MaxHold;
        break;
    case WatchedIndicator::Fast:
        indicator = Indicator::Fast;
        break;
    case WatchedIndicator::RangeCode:
        indicator = Indicator::RangeCode;
        break;
    case WatchedIndicator::WeightingA:
        indicator = Indicator::WeightingA;
        break;
    default:
        return std::nullopt;
    }
    // The press itself counts as the first of kMaxSends sends.
    rep = Repetition{true, indicator, valueOf(atPress, indicator), linkGeneration, 1, now};
    return key->code;
}

KeyRepeater::Step KeyRepeater::poll(SteadyMs now, const LiveReading& current, bool linkAlive, std::uint64_t linkGeneration)
{
    Step step;
    for (std::size_t i = 0; i < m_repetitions.size(); ++i) {
        Repetition& rep = m_repetitions[i];
        if (!rep.active)
            continue;
        const MeterKeySpec& key = kMeterKeys[i];
        std::optional<KeyStop> stop;
        // The checks run in this order, so a changed indicator is reported as EffectShown even if
        // the link also dropped or reopened.
        if (valueOf(current, rep.indicator) != rep.remembered)
            stop = KeyStop::EffectShown;
        else if (linkGeneration != rep.generation)
            stop = KeyStop::LinkReopened;
        else if (!linkAlive)
            stop = KeyStop::LinkDead;
        else if (now - rep.lastSend >= key.pauseMs) {
            // Gives up only once the pause after the last allowed send has passed; e.g. with a 500
            // ms pause the sends go at 0, 500 … 4500 ms and SendLimit comes at 5000 ms.
            if (rep.sends >= kMaxSends) {
                stop = KeyStop::SendLimit;
            } else {
                ++rep.sends;
                rep.lastSend = now;
                step.sends.push_back(KeySend{key.index, key.code});
            }
        }
        if (stop) {
            rep.active = false;
            step.finished.push_back(KeyFinished{key.index, *stop});
        }
    }
    return step;
}

std::optional<SteadyMs> KeyRepeater::nextDue() const
{
    std::optional<SteadyMs> due;
    for (std::size_t i = 0; i < m_repetitions.size(); ++i) {
        const Repetition& rep = m_repetitions[i];
        if (!rep.active)
            continue;
        // Covers giving up as well, because SendLimit is decided at the moment a send would be
        // due.
        const SteadyMs at = rep.lastSend + kMeterKeys[i].pauseMs;
        if (!due || at < *due)
            due = at;
    }
    return due;
}

bool KeyRepeater::repeating(int keyIndex) const
{
    return meterKey(keyIndex) && m_repetitions[static_cast<std::size_t>(keyIndex)].active;
}

void KeyRepeater::cancelAll()
{
    for (Repetition& rep : m_repetitions)
        rep.active = false;
}

int KeyRepeater::valueOf(const LiveReading& reading, Indicator indicator)
{
    // Flags become 0 or 1, so a single int comparison serves every indicator, including rangeCode.
    switch (indicator) {
    case Indicator::Recording:
        return reading.recording;
    case Indicator::MaxHold:
        return reading.maxHold;
    case Indicator::MinHold:
        return reading.minHold;
    case Indicator::Fast:
        return reading.fast;
    case Indicator::RangeCode:
        return reading.rangeCode;
    case Indicator::WeightingA:
        return reading.weightingA;
    }
    return 0;
}

}  // namespace slm
