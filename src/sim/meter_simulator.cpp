/*
 * Simulates the meter on a pseudo-terminal. start() opens the master side, holds the slave open in
 * raw mode at 9600 baud, and runs run() on a thread. The setters, hangUp(), sendHoldNotice() and
 * silence() only change state under m_mutex and then write the eventfd so the thread's poll wakes.
 * Each pass of run() takes the pending requests and queues hold notices, logger answers and live
 * frames. flush() writes that queue to the master, and receive() handles what is read back: it
 * counts download requests and presses keys on the model. The getters and waitFor calls read
 * counters under the same mutex, signalled through m_changed.
 */
#include "sim/meter_simulator.h"

#include "core/common/local_time.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace slm {

namespace {

constexpr std::uint8_t kRequestFirst = 0x5A;
constexpr std::uint8_t kRequestSecond = 0xAC;
constexpr std::uint8_t kHoldNotice = 0xFF;
constexpr std::size_t kMaxFrameCuts = 2;
constexpr std::size_t kMaxAnswerCuts = 8;
constexpr auto kStaleFrame = std::chrono::seconds(1);
constexpr int kUnpacedBatch = 16;

// Bytes that can never form A5 0D, FF, BB, DD or AC, whatever surrounds them, even in hex
// text: both nibbles are digits, C or E.
constexpr std::uint8_t kInertNibbles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC, 0xE};

int msUntil(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point then)
{
    if (then <= now)
        return 0;
    // One extra millisecond keeps truncation from waking poll just before the deadline, so 2.4 ms
    // becomes 3. Waits are capped at 60 s.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

MeterSimulator::MeterSimulator(SimulatorOptions options)
    : m_options(std::move(options))
    , m_model(m_options.indicators)
    , m_writer(m_options.displayTags)
    , m_rng(m_options.seed)
{
}

MeterSimulator::~MeterSimulator()
{
    stop();
}

bool MeterSimulator::start(std::string* error)
{
    // The message is built before anything is closed, so errno still belongs to the failed call.
    // The cleanup then leaves no descriptor open.
    auto failWith = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        closeTerminal();
        std::lock_guard lock(m_mutex);
        if (m_wakeFd >= 0) {
            ::close(m_wakeFd);
            m_wakeFd = -1;
        }
        return false;
    };

    // A running meter refuses a second start, but a hung-up one is joined by stop() below and
    // replaced.
    if (m_thread.joinable()) {
        std::lock_guard lock(m_mutex);
        if (m_running && !m_hungUp) {
            if (error)
                *error = "the simulated meter is already running";
            return false;
        }
    }
    stop();

    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return failWith("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return failWith("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return failWith("ptsname");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // While this handle stays open the master reports no hang-up, whatever the program does with
    // its own handle. It also lets the line mode be set before anyone else opens the slave.
    m_keepAlive = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_keepAlive < 0)
        return failWith(std::string("open ") + name);
    // Raw from the start: no echo of what the program sends, no byte translation.
    termios t{};
    if (::tcgetattr(m_keepAlive, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        ::tcsetattr(m_keepAlive, TCSANOW, &t);
    }

    {
        std::lock_guard lock(m_mutex);
        // Created under the lock because wake() reads m_wakeFd from other threads.
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    if (m_wakeFd < 0)
        return failWith("eventfd");

    {
        std::lock_guard lock(m_mutex);
        m_slavePath = name;
        m_running = true;
        m_hungUp = false;
        m_hangUpRequested = false;
        m_awaitingAc = false;
        // A default time point lies in the past, so the new run does not start silent.
        m_silentUntil = Clock::time_point{};
    }
    // A new terminal means a new receiver, so every status tag is resent.
    m_writer.resetReceiver();
    m_queue.clear();
    m_stopping = false;
    // Started only after all shared state is reset, so the thread begins from the new run's
    // values.
    m_thread = std::thread([this] { run(); });
    return true;
}

void MeterSimulator::stop()
{
    if (m_thread.joinable()) {
        // wake() makes the thread's poll return, so it sees m_stopping and the join below can
        // finish.
        m_stopping = true;
        wake();
        m_thread.join();
    }
    closeTerminal();
    std::lock_guard lock(m_mutex);
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_running = false;
    m_changed.notify_all();
}

void MeterSimulator::wake()
{
    std::lock_guard lock(m_mutex);
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void MeterSimulator::closeTerminal()
{
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_keepAlive >= 0) {
        ::close(m_keepAlive);
        m_keepAlive = -1;
    }
}

bool MeterSimulator::isRunning() const
{
    std::lock_guard lock(m_mutex);
    // A hung-up meter counts as not running even though its thread is still alive.
    return m_running && !m_hungUp;
}

std::string MeterSimulator::slavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_slavePath;
}

void MeterSimulator::setRandomChunks(bool on)
{
    std::lock_guard lock(m_mutex);
    m_options.randomChunks = on;
}

void MeterSimulator::setGarbage(bool on)
{
    std::lock_guard lock(m_mutex);
    m_options.garbage = on;
}

void MeterSimulator::setNoiseOnly(bool on)
{
    std::lock_guard lock(m_mutex);
    m_options.noiseOnly = on;
}

void MeterSimulator::sendHoldNotice()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_pendingHoldNotices;
    }
    wake();
}

void MeterSimulator::silence(std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(m_mutex);
        // A later call replaces the deadline rather than extending it.
        m_silentUntil = Clock::now() + duration;
    }
    wake();
}

void MeterSimulator::setAnswersDownloads(bool on)
{
    std::lock_guard lock(m_mutex);
    m_options.answersDownloads = on;
}

void MeterSimulator::setRequestsBeforeAnswer(int count)
{
    std::lock_guard lock(m_mutex);
    // Values below 1 are raised to 1, which answers every request.
    m_options.requestsBeforeAnswer = std::max(1, count);
}

void MeterSimulator::setLevelProfile(const LevelProfile& profile)
{
    std::lock_guard lock(m_mutex);
    m_options.profile = profile;
}

bool MeterSimulator::setLoggerGroups(const std::vector<LoggerGroup>& groups, std::string* error)
{
    // Encoding validates the groups, so only groups that encode are stored for run() to encode
    // again.
    if (!encodeLoggerAnswer(groups, error))
        return false;
    std::lock_guard lock(m_mutex);
    m_options.loggerGroups = groups;
    return true;
}

void MeterSimulator::hangUp()
{
    std::unique_lock lock(m_mutex);
    if (!m_running || m_hungUp)
        return;
    m_hangUpRequested = true;
    // Released before wake() because wake() locks m_mutex itself.
    lock.unlock();
    wake();
    lock.lock();
    // Returns after at most 2 s, even if the meter thread has not hung up by then.
    m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return m_hungUp || !m_running; });
}

MeterModel::Indicators MeterSimulator::indicators() const
{
    std::lock_guard lock(m_mutex);
    return m_model.indicators();
}

std::vector<std::uint8_t> MeterSimulator::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<std::uint8_t> MeterSimulator::keysReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}

int MeterSimulator::downloadRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int MeterSimulator::downloadsAnswered() const
{
    std::lock_guard lock(m_mutex);
    return m_answersSent;
}

std::uint64_t MeterSimulator::framesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_framesSent;
}

bool MeterSimulator::isHungUp() const
{
    std::lock_guard lock(m_mutex);
    return m_hungUp;
}

bool MeterSimulator::waitForReceived(std::size_t bytes, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_received.size() >= bytes; });
}

bool MeterSimulator::waitForFrames(std::uint64_t frames, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_framesSent >= frames; });
}

bool MeterSimulator::waitForAnswers(int answers, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_answersSent >= answers; });
}

// Called on the meter thread with m_mutex held.
void MeterSimulator::receive(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        m_received.push_back(b);
        // 5A then AC counts as one download request. 5A followed by any other byte drops the
        // pending 5A and handles that byte normally, so 5A 5A AC is still a request.
        if (m_awaitingAc) {
            m_awaitingAc = false;
            if (b == kRequestSecond) {
                ++m_requests;
                // The counter moves only while downloads are answered. With requestsBeforeAnswer
                // at 3, the third, sixth and later multiples are answered.
                if (m_options.answersDownloads && ++m_requestsSinceAnswer >= m_options.requestsBeforeAnswer) {
                    m_requestsSinceAnswer = 0;
                    ++m_pendingAnswers;
                }
                continue;
            }
        }
        if (b == kRequestFirst) {
            m_awaitingAc = true;
            continue;
        }
        // Other bytes are only kept in m_received.
        if (!MeterModel::isKey(b))
            continue;
        m_keys.push_back(b);
        // run() queues the notice on its next pass, when it takes m_pendingHoldNotices.
        if (m_model.pressKey(b) == MeterModel::KeyResult::EnteredHold)
            ++m_pendingHoldNotices;
    }
    m_changed.notify_all();
}

void MeterSimulator::queue(std::vector<std::uint8_t> bytes, bool live, bool answer, std::size_t maxCuts,
                           Clock::time_point now, bool hold)
{
    Outgoing out;
    out.live = live;
    out.answer = answer;
    out.hold = hold;
    out.created = now;
    bool chunks = false;
    {
        std::lock_guard lock(m_mutex);
        // Only the option is read under the lock; m_rng and m_queue are used here by the meter
        // thread without it.
        chunks = m_options.randomChunks;
    }
    if (chunks && bytes.size() > 1 && maxCuts > 0) {
        // Picks one to maxCuts cut positions, each in 1 .. size - 1 so no chunk is empty, and
        // duplicates merge. For example, 20 bytes with cuts 7 and 7 keep one cut, giving chunks of
        // 7 and 13 bytes.
        const std::size_t count = 1 + m_rng() % maxCuts;
        for (std::size_t i = 0; i < count; ++i)
            out.cuts.push_back(1 + m_rng() % (bytes.size() - 1));
        std::sort(out.cuts.begin(), out.cuts.end());
        out.cuts.erase(std::unique(out.cuts.begin(), out.cuts.end()), out.cuts.end());
    }
    out.bytes = std::move(bytes);
    m_queue.push_back(std::move(out));
}

void MeterSimulator::queueFrame(Clock::time_point now)
{
    LiveFrameWriter::Content c;
    bool garbage = false;
    bool noiseOnly = false;
    {
        std::lock_guard lock(m_mutex);
        double seconds = std::chrono::duration<double>(now - m_startTime).count();
        auto wall = static_cast<WallSeconds>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
        if (m_options.unpaced) {
            // Unpaced time comes from the frame count: at 10 frames per second, frame 25 is 2.5 s.
            // The wall clock advances with it from m_startWall.
            seconds = static_cast<double>(m_unpacedFrames++) / std::clamp(m_options.framesPerSecond, 0.1, 100.0);
            wall = m_startWall + static_cast<WallSeconds>(seconds);
        }
        c.level = m_model.show(m_options.profile.levelAt(seconds));
        c.indicators = m_model.indicators();
        c.over = m_model.over();
        c.under = m_model.under();
        garbage = m_options.garbage;
        noiseOnly = m_options.noiseOnly;
        // The meter clock is the wall clock shifted by the configured offset.
        const LocalTime clock = toLocalTime(wall + m_options.clockOffsetSeconds);
        c.hour = clock.hour;
        c.minute = clock.minute;
        c.second = clock.second;
    }
    std::vector<std::uint8_t> bytes;
    // With garbage on, about half the frames get 1 to 4 inert bytes in front. noiseOnly sends such
    // bytes alone.
    if (noiseOnly || (garbage && m_rng() % 2 == 0)) {
        const std::size_t count = 1 + m_rng() % 4;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t hi = kInertNibbles[m_rng() % std::size(kInertNibbles)];
            const std::uint8_t lo = kInertNibbles[m_rng() % std::size(kInertNibbles)];
            bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
        }
    }
    if (noiseOnly) {
        queue(std::move(bytes), false, false, 0, now);
        // Marked as noise so flush() drops it when stale, though it never counts as a frame.
        m_queue.back().noise = true;
        return;
    }
    const auto frame = m_writer.next(c);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    queue(std::move(bytes), true, false, kMaxFrameCuts, now);
}

bool MeterSimulator::flush(Clock::time_point now, Clock::time_point* nextWrite)
{
    int chunkGapMs = 0;
    // The callbacks are copied under the lock and called after it is released.
    std::function<void(std::span<const std::uint8_t>)> onFrameSent;
    std::function<void()> onHoldNoticeSent;
    {
        std::lock_guard lock(m_mutex);
        chunkGapMs = m_options.chunkGapMs;
        onFrameSent = m_options.onFrameSent;
        onHoldNoticeSent = m_options.onHoldNoticeSent;
    }
    while (!m_queue.empty()) {
        Outgoing& out = m_queue.front();
        // Frames and noise not started within 1 s are dropped. Hold notices, answers and anything
        // partly written are kept.
        if ((out.live || out.noise) && out.written == 0 && now - out.created > kStaleFrame) {
            m_queue.pop_front();
            continue;
        }
        std::size_t end = out.bytes.size();
        // The cuts are sorted, so the first cut beyond written ends the current chunk. Past the
        // last cut, the chunk runs to the end.
        for (std::size_t cut : out.cuts) {
            if (cut > out.written) {
                end = cut;
                break;
            }
        }
        const ssize_t n = ::write(m_master, out.bytes.data() + out.written, end - out.written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // EAGAIN: the terminal is full; anything else shows up on poll
        out.written += static_cast<std::size_t>(n);
        m_bytesSent.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
        // After a partial write, the rest of the chunk is written at once.
        if (out.written < end)
            continue;
        if (out.written < out.bytes.size()) {
            *nextWrite = now + std::chrono::milliseconds(chunkGapMs);
            return true;
        }
        {
            std::lock_guard lock(m_mutex);
            if (out.live)
                ++m_framesSent;
            if (out.answer)
                ++m_answersSent;
            m_changed.notify_all();
        }
        // The last 20 bytes are the frame itself, without any noise bytes put before it.
        if (out.live && onFrameSent && out.bytes.size() >= LiveFrameWriter::kFrameSize)
            onFrameSent(std::span<const std::uint8_t>(out.bytes).last(LiveFrameWriter::kFrameSize));
        if (out.hold && onHoldNoticeSent)
            onHoldNoticeSent();
        m_queue.pop_front();
    }
    return true;
}

void MeterSimulator::run()
{
    m_startTime = Clock::now();
    // The base for the unpaced meter clock.
    m_startWall = static_cast<std::int64_t>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    m_unpacedFrames = 0;
    // The first frame and the first write are due at once.
    Clock::time_point nextFrame = m_startTime;
    Clock::time_point nextWrite = m_startTime;
    bool waitWritable = false;
    std::uint8_t buffer[256];

    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        bool hungUp = false;
        bool silent = false;
        int holdNotices = 0;
        int answers = 0;
        std::vector<LoggerGroup> groups;
        bool damaged = false;
        Clock::duration period{};
        bool unpaced = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_hangUpRequested && !m_hungUp) {
                closeTerminal();
                m_hungUp = true;
                m_queue.clear();
                m_changed.notify_all();
            }
            hungUp = m_hungUp;
            silent = now < m_silentUntil;
            // Swapping takes the pending counts and leaves zero behind.
            std::swap(holdNotices, m_pendingHoldNotices);
            std::swap(answers, m_pendingAnswers);
            if (answers > 0) {
                // Copied under the lock so encoding below can run without it.
                groups = m_options.loggerGroups;
                damaged = m_options.damagedLogger;
            }
            const double fps = std::clamp(m_options.framesPerSecond, 0.1, 100.0);
            period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            unpaced = m_options.unpaced;
        }

        if (hungUp) {
            // While hung up, the thread sleeps on the eventfd alone until stop() wakes it.
            pollfd wake{m_wakeFd, POLLIN, 0};
            ::poll(&wake, 1, -1);
            std::uint64_t counter = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &counter, sizeof counter);
            continue;
        }

        for (int i = 0; i < holdNotices; ++i)
            queue({kHoldNotice}, false, false, 0, now, true);
        for (int i = 0; i < answers; ++i) {
            // Each answer is encoded anew; one that fails to encode is skipped.
            auto answer = encodeLoggerAnswer(groups);
            if (answer && damaged)
                damageLoggerAnswer(*answer);
            if (answer)
                queue(std::move(*answer), false, true, kMaxAnswerCuts, now);
        }

        if (unpaced) {
            // A few frames at a time, so that the loop's own cost is shared.
            if (!silent && m_queue.empty()) {
                for (int i = 0; i < kUnpacedBatch; ++i)
                    queueFrame(now);
            }
        } else if (now >= nextFrame) {
            // Frames are queued only onto an empty queue, so a slow reader loses frames instead of
            // piling them up.
            if (!silent && m_queue.empty())
                queueFrame(now);
            nextFrame += period;
            // After falling more than a period behind, pacing restarts from now instead of sending
            // catch-up frames.
            if (nextFrame <= now)
                nextFrame = now + period;
        }

        waitWritable = false;
        // While silent nothing is written, and queued bytes wait.
        if (!silent && !m_queue.empty() && now >= nextWrite)
            waitWritable = !flush(now, &nextWrite);

        int timeout = msUntil(now, nextFrame);
        if (unpaced)  // at once, unless the terminal is full (stale frames are replaced now and then)
            timeout = silent || waitWritable ? 1000 : 0;
        if (!silent && !m_queue.empty() && !waitWritable && nextWrite > now)
            timeout = unpaced ? msUntil(now, nextWrite) : std::min(timeout, msUntil(now, nextWrite));
        if (silent) {
            std::lock_guard lock(m_mutex);
            timeout = std::min(timeout, msUntil(now, m_silentUntil));
        }

        // POLLOUT is requested only after a write failed; otherwise the master is writable and
        // poll would return at once.
        pollfd fds[2] = {{m_master, static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0},
                         {m_wakeFd, POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t counter = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &counter, sizeof counter);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                receive(buffer, static_cast<std::size_t>(n));
            }
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Cannot happen while m_keepAlive is open; end rather than spin.
            std::lock_guard lock(m_mutex);
            // Handled at the top of the next pass, which closes the terminal and marks the meter
            // hung up.
            m_hangUpRequested = true;
        }
    }
}

}  // namespace slm
