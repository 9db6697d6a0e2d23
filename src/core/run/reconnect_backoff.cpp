/*
 * Schedules reconnect attempts with doubling delays. linkDown arms the first due time, each
 * attempted doubles the delay up to maxMs and re-arms it, linkUp clears everything, and expedite
 * only pulls the due time earlier.
 */
#include "core/run/reconnect_backoff.h"

#include <algorithm>

namespace slm {

ReconnectBackoff::ReconnectBackoff(Delays delays)
{
    m_delays.firstMs = std::max<SteadyMs>(1, delays.firstMs);
    m_delays.maxMs = std::max(m_delays.firstMs, delays.maxMs);
    m_delay = m_delays.firstMs;
}

void ReconnectBackoff::linkDown(SteadyMs now)
{
    if (m_due)
        return;
    m_due = now + m_delay;
}

void ReconnectBackoff::linkUp()
{
    m_due.reset();
    m_delay = m_delays.firstMs;
    m_attempts = 0;
}

void ReconnectBackoff::attempted(SteadyMs now)
{
    ++m_attempts;
    // Doubling saturates at the largest delay, so it never overflows however long it goes on.
    m_delay = m_delay >= m_delays.maxMs / 2 ? m_delays.maxMs : m_delay * 2;
    // With the default delays, successive attempts give 4000, 8000, 16000 and then 30000, since
    // 16000 reaches half of 30000.
    m_due = now + m_delay;
}

void ReconnectBackoff::expedite(SteadyMs now, SteadyMs withinMs)
{
    const SteadyMs soon = now + std::max<SteadyMs>(0, withinMs);
    if (!m_due || soon < *m_due)
        m_due = soon;
}

}  // namespace slm
