#pragma once

#include "core/common/local_time.h"

#include <cstddef>

namespace slm {

// The rules of a real-time run: when it may start, what each sampling tick does, when the
// sample limit ends it, and when the link counts as lost. Pure state; the owner runs the
// timers (sampling period, the one-second watchdog, the download time-out) and calls in.
class RunControl {
public:
    static constexpr int kMinGroupNumber = 1;
    static constexpr int kMaxGroupNumber = 40000;
    static constexpr int kWatchdogPeriodMs = 1000;
    static constexpr int kSilenceLimitSeconds = 2;
    static constexpr int kDownloadTimeoutMs = 250000;

    enum class Tick {
        Skip,          // hold, or no current reading (a dead link): nothing recorded this tick
        Sample,        // record one sample from the live reading
        LimitReached,  // the table is full: the run has ended
    };

    bool running() const { return m_running; }

    // Most samples one run records, 1..40000 (values outside are clamped).
    int groupNumber() const { return m_groupNumber; }
    void setGroupNumber(int n);

    // Seconds between samples of the current (or last) run.
    double sampleRate() const { return m_sampleRate; }

    // Starts a run at the given rate. Refused (false) while the link is dead. The caller has
    // already dealt with the data of an earlier run.
    bool start(double rateSeconds, bool linkAlive);

    // Ends the run (command, hold notice, lost link). Touches no data.
    void stop() { m_running = false; }

    // One tick of the sampling timer. readingCurrent: the link is alive and its live reading
    // current; tableSize is the number of samples already recorded.
    Tick tick(bool readingCurrent, bool hold, std::size_t tableSize);

    // The link watchdog's rule: at least two whole seconds since the last chunk. A clock that
    // went backwards counts as no silence.
    static bool linkSilent(WallSeconds now, WallSeconds lastReceiveTime);

private:
    bool m_running = false;
    int m_groupNumber = kMaxGroupNumber;
    double m_sampleRate = 0.5;
};

}  // namespace slm
