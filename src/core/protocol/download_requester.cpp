/*
 * Runs a timed resend loop. start counts the first send, and poll checks the header, then the
 * give-up bound, then the resend interval. nextDue returns the earlier of the two deadlines.
 */
#include "core/protocol/download_requester.h"

#include <algorithm>

namespace slm {

void DownloadRequester::start(SteadyMs now)
{
    m_active = true;
    m_startedAt = now;
    m_lastSend = now;
    m_sends = 1;
}

DownloadRequester::Step DownloadRequester::poll(SteadyMs now, bool headerSeen)
{
    if (!m_active)
        return Step::Idle;
    if (headerSeen) {
        m_active = false;
        return Step::HeaderArrived;
    }
    // Checked before resending, so no request goes out once the bound is reached.
    if (now - m_startedAt >= kGiveUpMs) {
        m_active = false;
        return Step::GaveUp;
    }
    if (now - m_lastSend >= kResendMs) {
        m_lastSend = now;
        ++m_sends;
        return Step::Send;
    }
    return Step::Wait;
}

std::optional<SteadyMs> DownloadRequester::nextDue() const
{
    if (!m_active)
        return std::nullopt;
    return std::min(m_lastSend + kResendMs, m_startedAt + kGiveUpMs);
}

}  // namespace slm
