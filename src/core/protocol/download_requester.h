#pragma once

#include "core/common/local_time.h"

#include <optional>

namespace slm {

// Repeats the logger download request (kDownloadRequest) until the meter's download header
// arrives, and gives up after a bound so that a meter that never answers is reported instead
// of waited for. Pure state machine: time is passed in (a monotonic clock in ms), nothing is
// written here. One thread (the owner's).
class DownloadRequester {
public:
    static constexpr SteadyMs kResendMs = 250;
    static constexpr SteadyMs kGiveUpMs = 5000;

    enum class Step {
        Idle,           // not requesting
        Wait,           // nothing to do yet
        Send,           // write kDownloadRequest now
        HeaderArrived,  // done; the request loop is over
        GaveUp,         // no header within kGiveUpMs of start: the owner aborts the download
                        // and tells the user the meter did not answer
    };

    // Starts a request loop; the owner writes kDownloadRequest at once. Restarts a running one.
    void start(SteadyMs now);
    // Call on a timer (at nextDue() or more often) with FrameReceiver::headerSeen().
    Step poll(SteadyMs now, bool headerSeen);
    // Ends the loop without a report (download aborted, link closed).
    void cancel() { m_active = false; }

    bool active() const { return m_active; }
    // Sends so far in this loop, the first one included.
    int sends() const { return m_sends; }
    // When poll next has something to do; nullopt when idle.
    std::optional<SteadyMs> nextDue() const;

private:
    bool m_active = false;
    SteadyMs m_startedAt = 0;
    SteadyMs m_lastSend = 0;
    int m_sends = 0;
};

}  // namespace slm
