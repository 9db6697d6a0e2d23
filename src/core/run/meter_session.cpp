/*
 * Coordinates one meter session. It forwards bytes to the FrameReceiver and turns the resulting
 * events into listener calls. It feeds the freshness tracker, run control, key repeater and
 * download requester from the same receive, tick and poll entry points. Link death funnels through
 * setLinkDead and download endings through endDownload, so each listener notification goes through
 * a single place.
 */
#include "core/run/meter_session.h"

#include "core/protocol/meter_commands.h"
#include "core/samples/sample_time.h"

#include <type_traits>
#include <utility>

namespace slm {

MeterSession::MeterSession(MeterSessionListener& listener, WallSeconds createdAt)
    : m_listener(listener), m_receiver(createdAt)
{
}

void MeterSession::linkOpened()
{
    // The generation is passed to m_keys on every press and poll. Freshness is reset so that
    // nothing counts as current until this link decodes a frame.
    ++m_linkGeneration;
    m_linkOpen = true;
    m_keys.cancelAll();
    m_freshness.reset();
}

void MeterSession::linkClosed()
{
    m_linkOpen = false;
    m_keys.cancelAll();
    setLinkDead();
}

// This can run on every silent watchdog tick. Each flag check keeps a notification from repeating.
// When a notification is due, the listener hears, in this order: readings no longer missing, the
// run stopped, the download ended, and the link dead.
void MeterSession::setLinkDead()
{
    m_receiver.setLinkDead();
    m_freshness.reset();
    if (m_reportedMissing) {
        m_reportedMissing = false;
        m_listener.readingsMissingChanged(false);
    }
    if (m_run.running())
        stop(RunStop::LinkLost);
    if (m_receiver.downloadMode())
        endDownload(DownloadResult::LinkSilent);
    if (m_reportedAlive) {
        m_reportedAlive = false;
        m_listener.linkAliveChanged(false);
    }
}

void MeterSession::receive(std::span<const std::uint8_t> chunk, WallSeconds now, SteadyMs steady)
{
    // Feeding comes first, because the first bytes of a link are what can make linkAlive() true.
    const ReceiveEvents events = m_receiver.feed(chunk, now);
    if (!m_reportedAlive && m_receiver.linkAlive()) {
        m_reportedAlive = true;
        m_listener.linkAliveChanged(true);
    }
    // Any bytes count as received. The reading becomes current only when some live frame in the
    // chunk decoded its level digits. A frame with non-decimal digits leaves it stale.
    m_freshness.bytesReceived(steady);
    for (const ReceiveEvent& event : events) {
        if (const auto* live = std::get_if<LiveReadingUpdated>(&event); live && live->levelDecoded) {
            m_freshness.frameDecoded(steady);
            break;
        }
    }
    // Freshness was just updated, so the missing state is re-evaluated before the events are
    // delivered.
    reportReadings(steady);
    for (const ReceiveEvent& event : events) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, LiveReadingUpdated>) {
                    m_listener.liveReadingChanged(e.reading);
                } else if constexpr (std::is_same_v<E, HoldNotice>) {
                    m_listener.holdNotice(e.reading);
                    if (m_run.running() && m_holdEndsRun)
                        stop(RunStop::HoldNotice);
                } else if constexpr (std::is_same_v<E, DownloadHeader>) {
                    // The header proves the meter answered, so the request loop stops before it
                    // can resend or give up.
                    m_requester.cancel();
                    m_listener.downloadProgress(0, e.expectedBytes);
                } else if constexpr (std::is_same_v<E, DownloadProgress>) {
                    m_listener.downloadProgress(e.received, e.expected);
                } else if constexpr (std::is_same_v<E, DumpDecoded>) {
                    // Samples are appended because a download may report more than one dump.
                    // startDownload empties the table beforehand.
                    m_loggerTable.append(std::span<const Sample>(e.samples));
                    m_skippedReadings += e.skipped;
                } else if constexpr (std::is_same_v<E, DownloadOver>) {
                    endDownload(e.reason == DownloadEnd::EmptyLogger ? DownloadResult::EmptyLogger : DownloadResult::Complete);
                }
            },
            event);
    }
    // Keys are polled after the events, so the repeater judges its watched indicator against the
    // reading this chunk produced.
    pollKeys(steady);
}

void MeterSession::watchdogTick(WallSeconds now, SteadyMs steady)
{
    // Without silence, the missing state is still refreshed, so it can turn true while bytes keep
    // coming but frames stop.
    if (RunControl::linkSilent(now, m_receiver.lastReceiveTime()))
        setLinkDead();
    else
        reportReadings(steady);
}

void MeterSession::reportReadings(SteadyMs now)
{
    // A dead link never reports readings as missing.
    const bool missing = m_receiver.linkAlive() && m_freshness.readingsMissing(now);
    if (missing != m_reportedMissing) {
        m_reportedMissing = missing;
        m_listener.readingsMissingChanged(missing);
    }
}

void MeterSession::samplingTick(std::int64_t wallMs, SteadyMs steady)
{
    reportReadings(steady);
    const bool current = m_freshness.current(steady);
    const bool linkAlive = m_receiver.linkAlive();
    const bool hold = m_receiver.reading().hold;
    // Only ticks lost to a stale reading are counted here. Ticks on a dead link or during HOLD are
    // not.
    if (m_run.running() && linkAlive && !hold && !current)
        ++m_staleTicks;
    switch (m_run.tick(linkAlive && current, hold, m_realTimeTable.size())) {
    case RunControl::Tick::Skip:
        return;
    case RunControl::Tick::LimitReached:
        m_listener.runStopped(RunStop::LimitReached);
        return;
    case RunControl::Tick::Sample:
        break;
    }
    const LiveReading& r = m_receiver.reading();
    const WallTime clock = wallTimeAt(wallMs);
    Sample s{r.level, sampleTimeText(clock), r.unit(), 0, m_run.sampleRate(), clock};
    // Statistics are updated before the append. The reported index is the new sample's position,
    // size() - 1.
    const SampleStatistics::Change change = m_runStatistics.add(s);
    m_realTimeTable.append(std::move(s));
    m_listener.sampleAppended(m_realTimeTable.size() - 1, change);
}

void MeterSession::poll(SteadyMs now)
{
    if (m_requester.active()) {
        // The requester learns whether a header arrived. Send repeats the request bytes, and
        // GaveUp ends the download as NoAnswer.
        switch (m_requester.poll(now, m_receiver.headerSeen())) {
        case DownloadRequester::Step::Send:
            m_listener.sendToMeter(kDownloadRequest);
            break;
        case DownloadRequester::Step::GaveUp:
            endDownload(DownloadResult::NoAnswer);
            break;
        default:
            break;
        }
    }
    // The deadline counts only while the receiver is still in download mode.
    if (m_downloadDeadline && now >= *m_downloadDeadline && m_receiver.downloadMode())
        endDownload(DownloadResult::TimedOut);
    pollKeys(now);
}

void MeterSession::pollKeys(SteadyMs now)
{
    const KeyRepeater::Step step = m_keys.poll(now, m_receiver.reading(), m_receiver.linkAlive(), m_linkGeneration);
    for (const KeySend& send : step.sends) {
        const std::uint8_t code = send.code;
        m_listener.sendToMeter(std::span<const std::uint8_t>(&code, 1));
    }
    for (const KeyFinished& f : step.finished)
        m_listener.keyFinished(f.keyIndex, f.reason);
}

std::optional<SteadyMs> MeterSession::nextPollDue() const
{
    // Returns the earliest of the key, requester and download deadlines. For example, keys due at
    // 1500 and the requester due at 1200 give 1200. The deadline is considered only while
    // downloading.
    std::optional<SteadyMs> due = m_keys.nextDue();
    const auto consider = [&due](std::optional<SteadyMs> t) {
        if (t && (!due || *t < *due))
            due = t;
    };
    consider(m_requester.nextDue());
    if (m_receiver.downloadMode())
        consider(m_downloadDeadline);
    return due;
}

bool MeterSession::startRun(double rateSeconds)
{
    if (!m_run.start(rateSeconds, m_receiver.linkAlive()))
        return false;
    // The stale count restarts with each run. The table and its statistics are kept, and only the
    // rate is updated.
    m_staleTicks = 0;
    m_runStatistics.sampleRate = rateSeconds;
    m_listener.runStarted(rateSeconds);
    return true;
}

void MeterSession::stopRun()
{
    if (m_run.running())
        stop(RunStop::Command);
}

void MeterSession::stop(RunStop reason)
{
    m_run.stop();
    m_listener.runStopped(reason);
}

void MeterSession::discardRealTimeData()
{
    m_realTimeTable.clear();
    m_runStatistics.reset();
}

bool MeterSession::restoreRealTimeData(SampleTable table)
{
    if (m_run.running())
        return false;
    // The statistics are computed before the table is moved into place, because the move leaves
    // `table` unusable.
    m_runStatistics = statisticsOf(table);
    m_realTimeTable = std::move(table);
    return true;
}

bool MeterSession::pressKey(int keyIndex, SteadyMs now)
{
    // The repeater decides whether the press is accepted. The first byte goes out here, and any
    // repeats are sent later through pollKeys.
    const auto code = m_keys.press(keyIndex, m_receiver.reading(), m_receiver.linkAlive(), m_linkGeneration, now);
    if (!code)
        return false;
    const std::uint8_t byte = *code;
    m_listener.sendToMeter(std::span<const std::uint8_t>(&byte, 1));
    return true;
}

MeterSession::DownloadStart MeterSession::startDownload(SteadyMs now)
{
    // A running run is checked first, so it is refused as RefusedRunning even when the link is
    // also dead.
    if (m_run.running())
        return DownloadStart::RefusedRunning;
    if (!m_receiver.linkAlive())
        return DownloadStart::RefusedNoLink;
    // Download mode is entered before the request goes out, so the reply bytes are read as a
    // download and not as live frames.
    m_receiver.startDownload();
    m_loggerTable.clear();
    m_skippedReadings = {};
    m_downloadDeadline = now + kDownloadTimeoutMs;
    m_requester.start(now);
    m_listener.sendToMeter(kDownloadRequest);
    return DownloadStart::Started;
}

void MeterSession::cancelDownload()
{
    // Cancelling also covers a request loop that is still active when the receiver is not in
    // download mode.
    if (m_receiver.downloadMode() || m_requester.active())
        endDownload(DownloadResult::Cancelled);
}

void MeterSession::endDownload(DownloadResult result)
{
    // Every download ending passes through here. Clearing the requester and the deadline removes
    // them from nextPollDue, and the receiver returns to reading live frames.
    m_requester.cancel();
    m_downloadDeadline.reset();
    m_receiver.abortDownload();
    m_listener.downloadEnded(result);
}

}  // namespace slm
