#pragma once

#include "core/common/local_time.h"
#include "core/protocol/download_requester.h"
#include "core/protocol/frame_receiver.h"
#include "core/protocol/key_repeater.h"
#include "core/run/reading_freshness.h"
#include "core/run/run_control.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace slm {

// Why a real-time run ended.
enum class RunStop {
    Command,       // Stop
    HoldNotice,    // the meter entered HOLD
    LinkLost,      // the link went silent or was lost
    LimitReached,  // the table holds the run's group number of samples
};

// How a logger download ended.
enum class DownloadResult {
    Complete,     // the dump arrived and was decoded into the logger table
    EmptyLogger,  // the meter holds nothing
    LinkSilent,   // the link went silent or was lost mid-download ("Occur an error")
    TimedOut,     // not over within the download time-out ("Occur an error")
    NoAnswer,     // the meter never answered the request
    Cancelled,    // the user cancelled
};

// What the session tells its owner. Called synchronously from inside the session's methods,
// on the owner's thread.
class MeterSessionListener {
public:
    virtual ~MeterSessionListener() = default;
    // Bytes to write to the meter now (key codes, the download request).
    virtual void sendToMeter(std::span<const std::uint8_t> bytes) = 0;
    virtual void liveReadingChanged(const LiveReading&) {}
    // The meter's hold notice; the live reading right after it (hold set).
    virtual void holdNotice(const LiveReading&) {}
    virtual void linkAliveChanged(bool) {}
    // The meter sends bytes but no current reading (true), or readings again (false).
    virtual void readingsMissingChanged(bool) {}
    virtual void runStarted(double) {}
    virtual void runStopped(RunStop) {}
    // A sample was appended to the real-time table at index; which extremes it changed.
    virtual void sampleAppended(std::size_t, SampleStatistics::Change) {}
    virtual void downloadProgress(long, int) {}
    virtual void downloadEnded(DownloadResult) {}
    virtual void keyFinished(int, KeyStop) {}
};

// Everything the program decides about one meter: the receive side, the real-time run with
// its table and statistics, the key repetition, and the logger download with its request loop
// and time-out. Pure state driven by the owner: link events, bytes, timer ticks (wall clock
// for time stamps and the watchdog, a monotonic clock for repetition, time-outs and the age of
// the reading) and user commands go in; the listener hears what follows. The owner runs three
// timers: the one-second watchdog (watchdogTick), the sampling timer while a run is on
// (samplingTick, period samplingPeriodMs(rate)), and a poll timer armed for nextPollDue().
//
// A sampling tick records only a current reading (ReadingFreshness): none before the first
// frame of a link, none once the last frame is too old, none while the meter sends only bytes
// that are not frames. Such a tick records nothing, as a tick on a dead link does; the
// watchdog still ends the run when no bytes at all arrive.
// Not thread-safe: one thread (the GUI or CLI thread) makes every call.
class MeterSession {
public:
    static constexpr SteadyMs kDownloadTimeoutMs = RunControl::kDownloadTimeoutMs;

    MeterSession(MeterSessionListener& listener, WallSeconds createdAt);

    // ---- link
    // A (new) connection to the meter was opened. Key repetitions of an earlier link end.
    void linkOpened();
    // The connection was closed or lost: the link is dead at once (run stopped, download
    // ended, repetitions ended).
    void linkClosed();
    // One chunk of bytes from the meter.
    void receive(std::span<const std::uint8_t> chunk, WallSeconds now, SteadyMs steady);

    // ---- timers
    // `steady` is the monotonic clock of receive() and poll().
    void watchdogTick(WallSeconds now, SteadyMs steady);
    // wallMs: the wall clock in milliseconds since the epoch (the sample's time stamp).
    void samplingTick(std::int64_t wallMs, SteadyMs steady);
    void poll(SteadyMs now);
    std::optional<SteadyMs> nextPollDue() const;

    // ---- commands
    // Starts a run at rateSeconds; false (nothing happens) while the link is dead. Earlier
    // samples stay: call discardRealTimeData() first to start on an empty table.
    bool startRun(double rateSeconds);
    void stopRun();
    // Whether the meter's hold notice ends a run (the desktop program: yes). When it does
    // not, the run goes on and ticks during HOLD record nothing.
    void setHoldEndsRun(bool on) { m_holdEndsRun = on; }
    // Empties the real-time table and resets the run statistics.
    void discardRealTimeData();
    // Puts the samples of an earlier run (a recovered journal) in place of the real-time
    // table, with the statistics recomputed as if each had just been recorded. Refused
    // (false, nothing changes) while a run is on.
    bool restoreRealTimeData(SampleTable table);
    // Sends a meter key (0 Stop, 1 REC, 2 MaxMin, 3 FastSlow, 4 Level, 5 AC); false when
    // ignored (dead link, unknown key, the key still repeating).
    bool pressKey(int keyIndex, SteadyMs now);

    enum class DownloadStart { Started, RefusedRunning, RefusedNoLink };
    // Starts a logger download: empties the logger table and sends the request.
    DownloadStart startDownload(SteadyMs now);
    void cancelDownload();

    // ---- state
    const LiveReading& reading() const { return m_receiver.reading(); }
    bool linkAlive() const { return m_receiver.linkAlive(); }
    // Whether the live reading is current at steady, i.e. a sampling tick then would record it.
    bool readingCurrent(SteadyMs steady) const { return m_freshness.current(steady); }
    // The meter sends bytes but no readings (as last reported to the listener).
    bool readingsMissing() const { return m_reportedMissing; }
    // Ticks of a run that recorded nothing because the reading was not current.
    long staleTicks() const { return m_staleTicks; }
    bool running() const { return m_run.running(); }
    bool downloading() const { return m_receiver.downloadMode(); }
    const FrameReceiver& receiver() const { return m_receiver; }
    RunControl& runControl() { return m_run; }
    const RunControl& runControl() const { return m_run; }
    const SampleTable& realTimeTable() const { return m_realTimeTable; }
    const SampleStatistics& runStatistics() const { return m_runStatistics; }
    SampleTable& loggerTable() { return m_loggerTable; }
    const SampleTable& loggerTable() const { return m_loggerTable; }
    // Logger readings the last download did not store, by reason.
    const SkippedReadings& skippedReadings() const { return m_skippedReadings; }
    std::uint64_t linkGeneration() const { return m_linkGeneration; }

private:
    void stop(RunStop reason);
    void endDownload(DownloadResult result);
    void setLinkDead();
    void pollKeys(SteadyMs now);
    void reportReadings(SteadyMs now);

    MeterSessionListener& m_listener;
    FrameReceiver m_receiver;
    RunControl m_run;
    KeyRepeater m_keys;
    DownloadRequester m_requester;
    ReadingFreshness m_freshness;
    SampleTable m_realTimeTable;
    SampleStatistics m_runStatistics;
    SampleTable m_loggerTable;
    std::optional<SteadyMs> m_downloadDeadline;
    std::uint64_t m_linkGeneration = 0;
    bool m_linkOpen = false;
    bool m_reportedAlive = false;
    bool m_reportedMissing = false;
    long m_staleTicks = 0;
    bool m_holdEndsRun = true;
    SkippedReadings m_skippedReadings;
};

}  // namespace slm
