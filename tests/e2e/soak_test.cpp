// Soak: the real slmeter monitor against the real slmeter-sim sending unpaced, with random
// chunking, inert garbage and hold notices. Every frame the simulator sends once the monitor
// has the port must come out decoded, in order and unchanged, and the monitor's memory must
// stay flat after warm-up.
//
// Both streams are compared as they flow, never stored: the simulator writes its frame log
// into a FIFO, the monitor's JSON lines come through a pipe, and each side is reduced to the
// key every frame carries (level, unit, minutes and seconds of the meter's clock).
//
// SLM_SOAK_FRAMES sets the number of frames (default: a short run for ctest); scripts/soak
// runs a day's worth of the meter's link. Figures are printed on standard output.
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
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace slm::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long kDefaultFrames = 60000;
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
    std::optional<int> wait(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (!m_exit && Clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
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
};

long soakFrames()
{
    if (const char* v = std::getenv("SLM_SOAK_FRAMES")) {
        const long n = std::strtol(v, nullptr, 10);
        if (n >= 100)
            return n;
    }
    return kDefaultFrames;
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
                                        "--hold-every", "0.25", "--seed", "11", "--frame-log", fifo});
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
    std::printf("soak: monitor RSS start %ld kB, after %ld frames %ld kB, largest after that %ld kB, at the end %ld kB\n",
                f.rssStartKb, warmFrames, f.rssWarmKb, f.rssMaxAfterWarmKb, f.rssEndKb);
    std::fflush(stdout);

    ASSERT_TRUE(failure.empty()) << failure;
    ASSERT_EQ(monitorExit, 0) << readWholeFile(dir.file("monitor.err"));
    EXPECT_EQ(static_cast<long>(f.framesMatched), frames);
    EXPECT_GT(f.holdLinesMatched, 0u) << "no hold notice was exercised";
    ASSERT_GE(f.rssWarmKb, 0);
    EXPECT_LE(f.rssMaxAfterWarmKb - f.rssWarmKb, kRssToleranceKb) << "the monitor's memory grew after warm-up";
}

}  // namespace
}  // namespace slm::test
