#pragma once

#include "core/common/local_time.h"
#include "core/protocol/meter_commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace slm {

struct LiveReading;

// Why a key stopped repeating.
enum class KeyStop {
    EffectShown,   // the watched indicator changed: the meter acted on the key
    SendLimit,     // kMaxSends sends and a pause after the last without effect
    LinkDead,      // the link watchdog found the link silent
    LinkReopened,  // the link was closed and opened again since the press
};

struct KeySend {
    int keyIndex = 0;
    std::uint8_t code = 0;
    bool operator==(const KeySend&) const = default;
};

struct KeyFinished {
    int keyIndex = 0;
    KeyStop reason = KeyStop::EffectShown;
    bool operator==(const KeyFinished&) const = default;
};

// Repeats the meter's key codes until the live reading shows their effect. Pure state machine:
// time is passed in (a monotonic clock in ms), bytes to write are returned, nothing is written
// here. At most one repetition per key, so at most six at once. One thread (the owner's).
class KeyRepeater {
public:
    static constexpr int kMaxSends = 10;

    // A key press. Returns the code to write now, or nullopt when the press is ignored: unknown
    // key, link not alive, or the same key still repeating from an earlier press (the earlier
    // press already carries the user's intent; a toggle sent twice would undo itself).
    // `linkGeneration` counts the link's openings; a repetition ends when it changes.
    std::optional<std::uint8_t> press(int keyIndex, const LiveReading& atPress, bool linkAlive,
                                      std::uint64_t linkGeneration, SteadyMs now);

    struct Step {
        std::vector<KeySend> sends;         // codes to write now, in key order
        std::vector<KeyFinished> finished;  // repetitions that ended in this step
    };

    // Call on a timer (at nextDue() or more often) and after each decoded live frame.
    Step poll(SteadyMs now, const LiveReading& current, bool linkAlive, std::uint64_t linkGeneration);

    // When poll has something to send or to give up on; nullopt when nothing repeats.
    std::optional<SteadyMs> nextDue() const;
    bool repeating(int keyIndex) const;
    // Ends every repetition without a report (link closed by the owner).
    void cancelAll();

private:
    enum class Indicator { Recording, MaxHold, MinHold, Fast, RangeCode, WeightingA };

    struct Repetition {
        bool active = false;
        Indicator indicator = Indicator::Recording;
        int remembered = 0;
        std::uint64_t generation = 0;
        int sends = 0;
        SteadyMs lastSend = 0;
    };

    static int valueOf(const LiveReading& reading, Indicator indicator);

    std::array<Repetition, kMeterKeys.size()> m_repetitions{};
};

}  // namespace slm
