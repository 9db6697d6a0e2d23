#pragma once

#include "sim/live_frame_writer.h"
#include "sim/meter_model.h"
#include "sim/simulator_options.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace slm {

// A simulated meter on a pseudo-terminal. The program under test opens slavePath() as if
// it were the meter's serial port.
//
// The meter runs on its own thread: it sends live frames at the configured rate, acts on
// the key codes it receives (the next frame shows the change; entering HOLD also sends the
// hold notice FF), and answers the download request 5A AC with its logger contents, live
// frames pausing meanwhile. While no program has the port open, what it sends is dropped
// after a second; a program opening the port finds the queues emptied by its own flush.
//
// Every public method may be called from any thread.
class MeterSimulator {
public:
    explicit MeterSimulator(SimulatorOptions options = {});
    ~MeterSimulator();
    MeterSimulator(const MeterSimulator&) = delete;
    MeterSimulator& operator=(const MeterSimulator&) = delete;

    // Creates a new pseudo-terminal and starts the meter. False with *error when the
    // terminal cannot be created or the meter is already running.
    bool start(std::string* error = nullptr);

    // Stops the meter and closes the terminal. Idempotent.
    void stop();

    bool isRunning() const;

    // The device path to open, e.g. /dev/pts/3; "" before start().
    std::string slavePath() const;

    // Faults on demand.
    void setRandomChunks(bool on);
    void setGarbage(bool on);
    void setNoiseOnly(bool on);                     // inert bytes instead of live frames
    void sendHoldNotice();                           // one FF between two frames
    void silence(std::chrono::milliseconds duration);  // send nothing for this long
    void setAnswersDownloads(bool on);
    void setRequestsBeforeAnswer(int count);
    void setLevelProfile(const LevelProfile& profile);
    // False with *error (and the contents unchanged) when the groups cannot be encoded.
    bool setLoggerGroups(const std::vector<LoggerGroup>& groups, std::string* error = nullptr);
    // Closes the terminal's master side as a pulled cable would: the port's reader sees a
    // hang-up and the device path disappears. Returns once done. start() makes a new one.
    void hangUp();

    // What happened.
    MeterModel::Indicators indicators() const;
    std::vector<std::uint8_t> received() const;      // every byte the program sent
    std::vector<std::uint8_t> keysReceived() const;  // the key codes acted on, in order
    int downloadRequests() const;                    // 5A AC pairs received
    int downloadsAnswered() const;                   // answers (dump or empty logger) fully sent
    std::uint64_t framesSent() const;
    std::uint64_t bytesSent() const { return m_bytesSent.load(std::memory_order_relaxed); }  // everything written
    bool isHungUp() const;

    // Block until the condition holds or the timeout passes; true when it holds.
    bool waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const;
    bool waitForFrames(std::uint64_t frames, std::chrono::milliseconds timeout) const;
    bool waitForAnswers(int answers, std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;

    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> cuts;  // piece ends, ascending, each < bytes.size()
        std::size_t written = 0;
        bool live = false;    // a live frame: dropped when it could not start within a second
        bool noise = false;   // inert bytes in place of a live frame: dropped likewise, not counted
        bool answer = false;  // a download answer
        bool hold = false;    // a hold notice
        Clock::time_point created;
    };

    void run();
    void wake();  // interrupts the meter thread's wait; takes m_mutex
    void receive(const std::uint8_t* data, std::size_t size);
    void queueFrame(Clock::time_point now);
    void queue(std::vector<std::uint8_t> bytes, bool live, bool answer, std::size_t maxCuts, Clock::time_point now,
               bool hold = false);
    // Writes what it can; returns false when the terminal is full (wait for POLLOUT).
    bool flush(Clock::time_point now, Clock::time_point* nextWrite);
    void closeTerminal();

    // Set by start() before the thread runs; closed by the thread on hang-up or by stop()
    // after joining it. m_wakeFd is also written under m_mutex, which wake() takes.
    std::thread m_thread;
    int m_master = -1;
    int m_keepAlive = -1;  // our own slave descriptor: the master sees no hang-up while no program has the port
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_bytesSent{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Guarded by m_mutex.
    SimulatorOptions m_options;
    std::string m_slavePath;
    bool m_running = false;
    MeterModel m_model;
    std::vector<std::uint8_t> m_received;
    std::vector<std::uint8_t> m_keys;
    int m_requests = 0;
    int m_requestsSinceAnswer = 0;
    int m_answersSent = 0;
    int m_pendingAnswers = 0;
    int m_pendingHoldNotices = 0;
    bool m_hangUpRequested = false;
    bool m_hungUp = false;
    bool m_awaitingAc = false;  // 5A seen, AC may follow
    Clock::time_point m_silentUntil;
    std::uint64_t m_framesSent = 0;

    // Reader-thread only.
    LiveFrameWriter m_writer;
    std::deque<Outgoing> m_queue;
    std::mt19937 m_rng;
    Clock::time_point m_startTime;
    std::int64_t m_startWall = 0;          // the PC's clock at the start, seconds
    std::uint64_t m_unpacedFrames = 0;     // frames queued in unpaced mode: the virtual clock
};

}  // namespace slm
