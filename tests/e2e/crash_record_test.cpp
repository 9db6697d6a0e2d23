// kill -9 of a real `slmeter record` against a real slmeter-sim, at random moments: the
// journal it leaves must hold every sample the program had reported recorded, with at most a
// torn last record dropped.
//
// How the test knows what was recorded: standard error is a terminal here, so the record
// command rewrites its progress ("N/40000 samples") after every sample; it reports a sample
// only after handing it to the journal. The last count read from the terminal before the kill
// is therefore a lower bound of what the journal must hold, and the one sample that may have
// been written but not yet reported is the only excess allowed.
//
// SLM_CRASH_KILLS sets the number of kills (default 3; scripts/crash-test runs 20) and
// SLM_CRASH_SEED the random seed (printed, to repeat a run).
#include "e2e/process.h"

#include "core/common/local_time.h"
#include "core/files/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

constexpr double kLevel = 45.3;

long envNumber(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// `slmeter record` with standard error on a pseudo-terminal that a thread of the test reads
// all the time (a full terminal buffer would stall the program).
class RecordOnTerminal {
public:
    RecordOnTerminal(const std::string& port, const std::string& journals, const std::string& out)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const std::string slave = ::ptsname(m_master);
        const std::string program = binary("slmeter");
        m_pid = ::fork();
        if (m_pid == 0) {
            const int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(s, STDERR_FILENO);
            ::setenv("SLMETER_JOURNAL_DIR", journals.c_str(), 1);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            std::vector<std::string> words{program, "record", "--port", port, "--rate", "0.1", "--count", "40000", "--out", out};
            std::vector<char*> argv;
            for (auto& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            std::_Exit(127);
        }
        m_reader = std::thread([this] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard lock(m_mutex);
                    m_text.append(buf, static_cast<std::size_t>(n));
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;  // EIO: the program and its terminal are gone
                }
            }
        });
    }

    ~RecordOnTerminal()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_master >= 0)
            ::close(m_master);
    }

    bool started() const { return m_pid > 0; }

    // The last sample count the program reported, and how much it wrote.
    long reported() const
    {
        static const std::regex count(R"(slmeter record: (\d+)/40000 samples)");
        std::lock_guard lock(m_mutex);
        long last = 0;
        for (auto it = std::sregex_iterator(m_text.begin(), m_text.end(), count); it != std::sregex_iterator(); ++it)
            last = std::stol((*it)[1]);
        return last;
    }

    // kill -9, then everything the terminal still held.
    void killHard()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        m_killedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        m_reader.join();
    }

    bool killedBySignal() const { return m_killedBySignal; }
    std::string text() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_killedBySignal = false;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::string m_text;
};

std::vector<std::string> journalsIn(const std::string& folder)
{
    std::vector<std::string> paths;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 8 && name.substr(name.size() - 8) == ".journal")
                paths.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    return paths;
}

bool unlocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

TEST(CrashTest, KillDuringRecordLosesNothingReported)
{
    const long kills = envNumber("SLM_CRASH_KILLS", 3);
    const auto seed = static_cast<unsigned>(envNumber("SLM_CRASH_SEED", static_cast<long>(std::random_device{}())));
    std::printf("crash test: %ld kills, SLM_CRASH_SEED=%u\n", kills, seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(300, 4000);

    long totalReported = 0;
    long totalRecovered = 0;
    long tornTails = 0;
    long worstLagSeconds = 0;
    for (long k = 1; k <= kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        TempDir dir;
        Process sim(binary("slmeter-sim"), {"--level", "45.3", "--rate", "20"});
        const auto port = sim.firstLine(5s);
        ASSERT_TRUE(port.has_value()) << "slmeter-sim did not start";
        const std::string journals = dir.file("journals");
        RecordOnTerminal record(*port, journals, dir.file("never.txt"));
        ASSERT_TRUE(record.started());

        const int delay = delayMs(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const auto killedAt = static_cast<WallSeconds>(std::time(nullptr));
        record.killHard();
        ASSERT_TRUE(record.killedBySignal()) << record.text();
        const long reported = record.reported();

        const std::vector<std::string> files = journalsIn(journals);
        long recovered = 0;
        bool torn = false;
        std::string last = "-";
        if (files.empty()) {
            // Killed before the run began: nothing may have been reported either.
            EXPECT_EQ(reported, 0) << record.text();
        } else {
            ASSERT_EQ(files.size(), 1u);
            EXPECT_TRUE(unlocked(files[0]));  // a left journal, to be offered at the next start
            const JournalReadResult j = readJournal(readWholeFile(files[0]));
            ASSERT_TRUE(j.ok());
            EXPECT_FALSE(j.headerDamaged);
            EXPECT_EQ(j.header.sampleRate, 0.1);
            EXPECT_EQ(j.damagedRecords, 0);
            recovered = static_cast<long>(j.samples.size());
            torn = j.tornTail;
            EXPECT_GE(recovered, reported) << "a sample reported recorded is missing from the journal";
            EXPECT_LE(recovered, reported + 1);
            WallSeconds previous = 0;
            for (const Sample& s : j.samples) {
                EXPECT_EQ(s.value, kLevel);
                EXPECT_EQ(s.unit, "dBA");
                EXPECT_EQ(s.sampleRate, 0.1);
                const std::optional<WallSeconds> t = parseTimeText(s.timeText);
                ASSERT_TRUE(t.has_value()) << s.timeText;
                EXPECT_GE(*t, previous);
                EXPECT_LE(*t, killedAt);
                previous = *t;
            }
            if (recovered > 0) {
                last = j.samples.back().timeText;
                worstLagSeconds = std::max(worstLagSeconds, killedAt - previous);
                // Recording for more than a second: the journal is current to the last second.
                if (recovered > 15) {
                    EXPECT_GE(previous, killedAt - 1);
                }
            }
        }
        std::printf("crash test: kill %2ld after %4d ms: reported %3ld, journal holds %3ld%s, last sample %s, killed at %s\n",
                    k, delay, reported, recovered, torn ? " (torn last record dropped)" : "", last.c_str(),
                    formatSampleTime(toLocalTime(killedAt)).c_str());
        totalReported += reported;
        totalRecovered += recovered;
        tornTails += torn ? 1 : 0;
        sim.signal(SIGTERM);
        sim.wait(5s);
    }
    std::printf("crash test: %ld kills, %ld samples reported, %ld recovered, %ld torn last records, "
                "largest gap from the last sample to the kill %ld s\n",
                kills, totalReported, totalRecovered, tornTails, worstLagSeconds);
}

}  // namespace
}  // namespace slm::test
