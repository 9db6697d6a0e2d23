/*
 * Gates a real-time run. start needs a live link and a positive rate, and tick turns hold,
 * freshness and table size into one action. Its limit check stops the run itself.
 */
#include "core/run/run_control.h"

#include <algorithm>

namespace slm {

void RunControl::setGroupNumber(int n)
{
    m_groupNumber = std::clamp(n, kMinGroupNumber, kMaxGroupNumber);
}

bool RunControl::start(double rateSeconds, bool linkAlive)
{
    if (!linkAlive || rateSeconds <= 0.0)
        return false;
    m_sampleRate = rateSeconds;
    m_running = true;
    return true;
}

RunControl::Tick RunControl::tick(bool readingCurrent, bool hold, std::size_t tableSize)
{
    if (!m_running || hold || !readingCurrent)
        return Tick::Skip;
    // With a group number of 3, the tick that finds 3 samples already recorded ends the run
    // instead of sampling.
    if (tableSize >= static_cast<std::size_t>(m_groupNumber)) {
        m_running = false;
        return Tick::LimitReached;
    }
    return Tick::Sample;
}

bool RunControl::linkSilent(WallSeconds now, WallSeconds lastReceiveTime)
{
    return now - lastReceiveTime >= kSilenceLimitSeconds;
}

}  // namespace slm
