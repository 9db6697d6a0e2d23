#pragma once

#include "core/common/local_time.h"

#include <optional>

namespace slm {

// When to try the meter's port again while the meter is not talking (its port is open but
// silent, was lost, or was never found). Attempts follow each other at growing delays: the
// first delay, then twice the previous one, up to the largest; the meter talking again ends
// the waiting and the next outage starts over from the first delay. A device change asks for
// an attempt soon, without growing the delay.
//
// Pure state: time is a monotonic clock in milliseconds passed in by the owner, who runs one
// timer for due() and makes the attempts. Not thread-safe: one thread makes every call.
class ReconnectBackoff {
public:
    struct Delays {
        SteadyMs firstMs = 2000;
        SteadyMs maxMs = 30000;
    };

    ReconnectBackoff() = default;
    // Delays are clamped to at least 1 ms, and the largest to at least the first.
    explicit ReconnectBackoff(Delays delays);

    // The meter is not talking since now: an attempt is due one delay later, unless one is
    // due already (the earlier stays).
    void linkDown(SteadyMs now);
    // The meter talks: nothing is due and the delays start over.
    void linkUp();
    // An attempt was made at now, whatever its outcome: the delay grows and the next attempt
    // is due that much later.
    void attempted(SteadyMs now);
    // Something changed (a device was added or removed): an attempt is due within `withinMs`
    // of now; an attempt due sooner stays.
    void expedite(SteadyMs now, SteadyMs withinMs);

    // When the next attempt is due; nullopt while the meter talks (or before any linkDown).
    std::optional<SteadyMs> due() const { return m_due; }
    bool isDue(SteadyMs now) const { return m_due && now >= *m_due; }
    // The delay scheduled last (the first delay before any attempt).
    SteadyMs delayMs() const { return m_delay; }
    // Attempts since the meter last talked.
    int attempts() const { return m_attempts; }

private:
    Delays m_delays;
    std::optional<SteadyMs> m_due;
    SteadyMs m_delay = m_delays.firstMs;
    int m_attempts = 0;
};

}  // namespace slm
