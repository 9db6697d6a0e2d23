// Soak: the real slmeter monitor against the real slmeter-sim sending unpaced, with random
// chunking, inert garbage and hold notices. Every frame the simulator sends once the monitor
// has the port must come out decoded, in order and unchanged, and the monitor's memory must
// stay flat after warm-up.
//
// Both streams are compared as they flow, never stored: the simulator writes its frame log
// into a FIFO, the monitor's JSON lines come through a pipe, and each side is reduced to the
// key every frame carries (level, unit, minutes and seconds of the meter's clock).
//
// A second run floods the monitor with random bytes (any byte value, so also hold notices,
// frame starts and cut frames) as fast as it takes them; its memory must stay flat too.
//
// SLM_SOAK_FRAMES sets the number of frames and SLM_SOAK_RANDOM_MB the megabytes of random
// bytes (defaults: short runs for ctest); scripts/soak runs a day's worth of the meter's link.
// Figures are printed on standard output.
#include "e2e/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace slm::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long kDefaultFrames = 60000;
constexpr long kDefaultRandomMb = 8;
constexpr std::size_t kAlignLines = 8;
constexpr std::size_t kMaxUnaligned = 200000;  // sent items held while looking for the start
constexpr long kRssToleranceKb = 2048;

// What every live frame carries, as the monitor shows it: "45.3 dBA 05:09".
std::string frameKey(const std::string& hex)
{
    if (hex.size() != 40)
        return "bad frame " + hex;
    auto byte = [&](std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    const int hi = byte(2), lo = byte(3);
    const int tenths = (hi >> 4) * 1000 + (hi & 15) * 100 + (lo >> 4) * 10 + (lo & 15);
    std::string mmss = "??:??";
    for (std::size_t i = 0; i + 4 < 20; ++i)
        if (byte(i) == 0xA5 && byte(i + 1) == 0x06)
            mmss = hex.substr(2 * (i + 3), 2) + ":" + hex.substr(2 * (i + 4), 2);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s %s", tenths / 10.0, byte(7) == 0x1B ? "dBA" : "dBC", mmss.c_str());
    return text;
}

std::string jsonField(const std::string& line, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const auto at = line.find(tag);
    if (at == std::string::npos)
        return {};
    auto start = at + tag.size();
    const bool quoted = start < line.size() && line[start] == '"';
    if (quoted)
        ++start;
    const auto end = line.find(quoted ? '"' : ',', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string monitorKey(const std::string& json)
{
    const std::string stamp = jsonField(json, "stamp");
    return jsonField(json, "level") + " " + jsonField(json, "unit") + " "
           + (stamp.size() >= 5 ? stamp.substr(stamp.size() - 5) : stamp);
}

long rssKb(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// A child whose standard output comes through a pipe (read it as it runs).
class PipedChild {
public:
    PipedChild(const std::string& program, const std::vector<std::string>& args, const std::string& errFile)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // In an AddressSanitizer build, freed memory sits in a quarantine of up to 256 MB
            // before reuse, which would hide whether the program's own memory stays flat.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "")
                                        + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            ::execv(program.c_str(), argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~PipedChild()
    {
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0 && !m_exit) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    int pid() const { return m_pid; }
    int out() const { return m_out; }
    void signal(int sig)
    {
        if (m_pid > 0 && !m_exit)
            ::kill(m_pid, sig);
    }
    // Waits for the exit, reading and dropping what the child still writes to its standard
    // output meanwhile (a child blocked on a full pipe could not act on a signal).
    std::optional<int> wait(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        if (m_out >= 0)
            ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
        while (!m_exit && Clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            char buffer[65536];
            while (m_out >= 0 && ::read(m_out, buffer, sizeof buffer) > 0) {
            }
            ::usleep(10000);
        }
        return m_exit;
    }

private:
    int m_pid = -1;
    int m_out = -1;
    std::optional<int> m_exit;
};

// Splits what arrives on a descriptor into lines.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}
    // Reads what is there; false at end of file or on an error.
    bool readSome(std::vector<std::string>& lines)
    {
        char buffer[65536];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        if (n == 0)
            return false;
        m_bytes += static_cast<std::uint64_t>(n);
        m_partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = m_partial.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.emplace_back(m_partial, start, nl - start);
        m_partial.erase(0, start);
        return true;
    }
    std::uint64_t bytes() const { return m_bytes; }

private:
    int m_fd;
    std::string m_partial;
    std::uint64_t m_bytes = 0;
};

// The simulator's log, item by item: a frame's key, or a hold notice.
struct Sent {
    bool hold = false;
    std::string key;
};

// Matches the monitor's lines against what was sent. A frame gives one line with its key; a
// hold notice gives one extra line, between the frames around it, that shows the reading of
// either (the monitor prints the reading as it stands after the chunk that held the notice).
class StreamMatcher {
public:
    enum class Step { Matched, Mismatch, NeedMore };

    // Matches line against sent[*pos...]; advances *pos on a match.
    static Step match(const std::deque<Sent>& sent, std::size_t* pos, const std::string& line, std::string* lastKey)
    {
        if (*pos >= sent.size())
            return Step::NeedMore;
        const Sent& s = sent[*pos];
        if (!s.hold) {
            if (line != s.key)
                return Step::Mismatch;
            *lastKey = line;
            ++*pos;
            return Step::Matched;
        }
        std::size_t next = *pos + 1;
        while (next < sent.size() && sent[next].hold)
            ++next;
        if (next >= sent.size())
            return Step::NeedMore;
        if (line != *lastKey && line != sent[next].key)
            return Step::Mismatch;
        ++*pos;
        return Step::Matched;
    }
};

struct Figures {
    std::uint64_t framesMatched = 0;
    std::uint64_t holdLinesMatched = 0;
    std::uint64_t framesFlushedAtOpen = 0;
    long rssStartKb = -1;
    long rssWarmKb = -1;
    long rssMaxAfterWarmKb = -1;
    long rssEndKb = -1;
    long rssQuarterKb[3] = {-1, -1, -1};  // at a quarter, half and three quarters of the frames
};

long fromEnvironment(const char* name, long fallback, long least)
{
    if (const char* v = std::getenv(name)) {
        const long n = std::strtol(v, nullptr, 10);
        if (n >= least)
            return n;
    }
    return fallback;
}

long soakFrames()
{
    return fromEnvironment("SLM_SOAK_FRAMES", kDefaultFrames, 100);
}

// True once process pid has path open.
bool holdsOpen(int pid, const std::string& path)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 0; fd < 256; ++fd) {
        char target[512];
        const ssize_t n = ::readlink((dir + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            return true;
    }
    return false;
}

TEST(Soak, EveryFrameSentUnpacedIsDecodedExactlyAndMemoryStaysFlat)
{
    const long frames = soakFrames();
    const long warmFrames = std::max<long>(20000, frames / 10);
    TempDir dir;
    const std::string fifo = dir.file("frames.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // The reading end first: the simulator's opening for writing waits for a reader.
    const int log = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(log, 0) << std::strerror(errno);

    Process sim(binary("slmeter-sim"), {"--unpaced", "--rate", "10", "--chunks", "--chunk-gap", "0", "--garbage",
                                        "--hold-every", "0.1", "--seed", "11", "--frame-log", fifo});
    const auto path = sim.firstLine(10s);
    if (!path) {
        ::close(log);
        GTEST_SKIP() << "slmeter-sim did not start: " << sim.err();
    }

    const auto started = Clock::now();
    PipedChild monitor(binary("slmeter"), {"monitor", "--port", *path, "--json", "--count", std::to_string(frames)},
                       dir.file("monitor.err"));
    ASSERT_GT(monitor.pid(), 0);
    ::fcntl(monitor.out(), F_SETFL, ::fcntl(monitor.out(), F_GETFL) | O_NONBLOCK);

    LineReader sentReader(log);
    LineReader decodedReader(monitor.out());
    std::deque<Sent> sent;
    std::vector<std::string> unaligned;  // the monitor's first lines, until the start is found
    std::size_t pos = 0;                 // next sent item to match, once aligned
    bool aligned = false;
    std::string lastKey;
    Figures f;
    std::string failure;
    bool logOpen = true;
    bool monitorOpen = true;
    std::vector<std::string> lines;

    // Finds where the monitor's first lines start among the frames sent (those sent before
    // it opened the port were flushed away); the first line may be a hold notice's.
    auto tryAlign = [&]() -> bool {
        for (std::size_t skip = 0; skip < 2; ++skip) {
            const std::string first = monitorKey(unaligned[skip]);
            for (std::size_t i = 0; i < sent.size(); ++i) {
                if (sent[i].hold || sent[i].key != first)
                    continue;
                std::size_t p = i;
                std::string last;
                bool ok = true;
                for (std::size_t k = skip; k < unaligned.size() && ok; ++k)
                    ok = StreamMatcher::match(sent, &p, monitorKey(unaligned[k]), &last) == StreamMatcher::Step::Matched;
                if (!ok)
                    continue;
                f.framesFlushedAtOpen = i;
                for (std::size_t k = 0; k < p; ++k)
                    (sent[k].hold ? f.holdLinesMatched : f.framesMatched) += k >= i ? 1 : 0;
                sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(p));
                pos = 0;
                lastKey = last;
                return true;
            }
        }
        return false;
    };

    auto sampleRss = [&] {
        const long rss = rssKb(monitor.pid());
        if (rss <= 0)
            return;  // it has ended already
        if (f.rssStartKb < 0)
            f.rssStartKb = rss;
        if (f.rssWarmKb < 0 && static_cast<long>(f.framesMatched) >= warmFrames)
            f.rssWarmKb = rss;
        else if (f.rssWarmKb >= 0)
            f.rssMaxAfterWarmKb = std::max(f.rssMaxAfterWarmKb, rss);
        if (static_cast<long>(f.framesMatched) < frames)
            f.rssEndKb = rss;
        for (int q = 0; q < 3; ++q)
            if (f.rssQuarterKb[q] < 0 && static_cast<long>(f.framesMatched) >= frames / 4 * (q + 1))
                f.rssQuarterKb[q] = rss;
    };
    const std::uint64_t sampleEvery = static_cast<std::uint64_t>(std::max<long>(1000, frames / 200));
    std::uint64_t nextSample = 1;

    const auto limit = started + std::chrono::seconds(60 + frames / 2000);
    std::deque<std::string> pending;  // decoded keys waiting for the sent items they match
    while (failure.empty() && (monitorOpen || !pending.empty())) {
        if (Clock::now() > limit) {
            failure = "the soak took too long";
            break;
        }
        pollfd fds[2] = {{logOpen ? log : -1, POLLIN, 0}, {monitorOpen ? monitor.out() : -1, POLLIN, 0}};
        ::poll(fds, 2, 200);
        if (logOpen && fds[0].revents) {
            lines.clear();
            logOpen = sentReader.readSome(lines);
            for (const std::string& l : lines)
                sent.push_back(l == "ff" ? Sent{true, {}} : Sent{false, frameKey(l)});
        }
        if (monitorOpen && fds[1].revents) {
            lines.clear();
            monitorOpen = decodedReader.readSome(lines);
            for (const std::string& l : lines)
                (aligned ? pending.push_back(monitorKey(l)) : unaligned.push_back(l));
        }
        if (!aligned) {
            if (unaligned.size() < kAlignLines && monitorOpen)
                continue;
            if (unaligned.size() < 2) {
                failure = "the monitor printed " + std::to_string(unaligned.size()) + " lines";
                break;
            }
            aligned = tryAlign();
            if (!aligned && (sent.size() > kMaxUnaligned || !logOpen))
                failure = "the monitor's first lines are not a run of the frames sent: " + unaligned.front();
            continue;
        }
        while (!pending.empty()) {
            const auto step = StreamMatcher::match(sent, &pos, pending.front(), &lastKey);
            if (step == StreamMatcher::Step::NeedMore)
                break;
            if (step == StreamMatcher::Step::Mismatch) {
                failure = "decoded line " + std::to_string(f.framesMatched + f.holdLinesMatched) + " is '" + pending.front()
                          + "', the simulator sent " + (sent[pos].hold ? "a hold notice" : "'" + sent[pos].key + "'");
                break;
            }
            (sent[pos - 1].hold ? f.holdLinesMatched : f.framesMatched) += 1;
            pending.pop_front();
            if (f.framesMatched >= nextSample) {
                sampleRss();
                nextSample += sampleEvery;
            }
        }
        if (pos > 4096) {  // keep what is held bounded
            sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(pos));
            pos = 0;
        }
        if (!logOpen && !pending.empty() && pos >= sent.size()) {
            failure = "the monitor decoded more than was sent";
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto monitorExit = monitor.wait(10s);
    ::close(log);  // the simulator's next log line fails instead of blocking
    sim.signal(SIGTERM);
    ASSERT_TRUE(sim.wait(10s).has_value());

    std::printf("soak: %.1f s; simulator: %s", seconds, sim.err().c_str());
    std::printf("soak: frames decoded and matched %llu of %ld asked (%llu flushed when the port opened), hold "
                "notices %llu; monitor read %.1f MB of JSON\n",
                static_cast<unsigned long long>(f.framesMatched), frames, static_cast<unsigned long long>(f.framesFlushedAtOpen),
                static_cast<unsigned long long>(f.holdLinesMatched), static_cast<double>(decodedReader.bytes()) / 1e6);
    std::printf("soak: monitor RSS start %ld kB, after %ld frames (warm) %ld kB, largest after that %ld kB, at the end "
                "%ld kB; at 1/4, 1/2, 3/4 of the frames %ld, %ld, %ld kB\n",
                f.rssStartKb, warmFrames, f.rssWarmKb, f.rssMaxAfterWarmKb, f.rssEndKb, f.rssQuarterKb[0], f.rssQuarterKb[1],
                f.rssQuarterKb[2]);
    std::fflush(stdout);

    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(monitorExit, 0) << readWholeFile(dir.file("monitor.err"));
    EXPECT_EQ(static_cast<long>(f.framesMatched), frames);
    EXPECT_GT(f.holdLinesMatched, 0u) << "no hold notice was exercised";
    ASSERT_GE(f.rssWarmKb, 0);
    EXPECT_LE(f.rssMaxAfterWarmKb - f.rssWarmKb, kRssToleranceKb) << "the monitor's memory grew after warm-up";
}

TEST(Soak, AFloodOfRandomBytesLeavesMemoryFlat)
{
    const long megabytes = fromEnvironment("SLM_SOAK_RANDOM_MB", kDefaultRandomMb, 1);
    const std::uint64_t total = static_cast<std::uint64_t>(megabytes) * 1000 * 1000;
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    TempDir dir;
    PipedChild monitor(binary("slmeter"), {"monitor", "--port", name, "--json"}, dir.file("monitor.err"));
    ASSERT_GT(monitor.pid(), 0);
    ::fcntl(monitor.out(), F_SETFL, ::fcntl(monitor.out(), F_GETFL) | O_NONBLOCK);
    const auto openBy = Clock::now() + 10s;
    while (!holdsOpen(monitor.pid(), name) && Clock::now() < openBy)
        ::usleep(10000);
    ASSERT_TRUE(holdsOpen(monitor.pid(), name)) << readWholeFile(dir.file("monitor.err"));

    std::mt19937 rng(5);
    std::vector<char> block(4096);
    std::size_t blockPos = block.size();
    std::uint64_t written = 0;
    std::uint64_t lines = 0;
    long rssWarm = -1;
    long rssMax = -1;
    long rssEnd = -1;
    std::uint64_t nextSample = total / 4;
    const auto started = Clock::now();
    const auto limit = started + std::chrono::seconds(60 + megabytes * 2);
    while (written < total && Clock::now() < limit) {
        pollfd fds[2] = {{master, POLLOUT, 0}, {monitor.out(), POLLIN, 0}};
        ::poll(fds, 2, 200);
        if (fds[1].revents) {
            char buffer[65536];
            const ssize_t n = ::read(monitor.out(), buffer, sizeof buffer);
            if (n == 0)
                break;  // the monitor ended
            for (ssize_t i = 0; i < n; ++i)
                lines += buffer[i] == '\n';
        }
        if (fds[0].revents & POLLOUT) {
            if (blockPos == block.size()) {
                for (char& c : block)
                    c = static_cast<char>(rng());
                blockPos = 0;
            }
            const ssize_t n = ::write(master, block.data() + blockPos, block.size() - blockPos);
            if (n > 0) {
                blockPos += static_cast<std::size_t>(n);
                written += static_cast<std::uint64_t>(n);
            }
        }
        if (written >= nextSample) {
            const long rss = rssKb(monitor.pid());
            if (rssWarm < 0)
                rssWarm = rss;
            else
                rssMax = std::max(rssMax, rss);
            rssEnd = rss;
            nextSample += total / 40;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    monitor.signal(SIGTERM);
    const auto exit = monitor.wait(10s);
    ::close(master);
    ::close(slave);
    std::printf("soak: %.1f MB of random bytes in %.1f s; the monitor printed %llu lines; RSS after a quarter %ld kB, "
                "largest after that %ld kB, at the end %ld kB\n",
                static_cast<double>(written) / 1e6, seconds, static_cast<unsigned long long>(lines), rssWarm, rssMax, rssEnd);
    std::fflush(stdout);

    ASSERT_GE(written, total) << "the monitor stopped taking bytes: " << readWholeFile(dir.file("monitor.err"));
    EXPECT_EQ(exit, 0) << readWholeFile(dir.file("monitor.err"));
    EXPECT_GT(lines, 0u) << "random bytes hold hold notices and frame starts: something must have been decoded";
    ASSERT_GT(rssWarm, 0);
    EXPECT_LE(rssMax - rssWarm, kRssToleranceKb) << "the monitor's memory grew with the flood";
}

}  // namespace
}  // namespace slm::test
