// The slmeter-sim program: first line, scheduled faults, exit codes.
#include "frame_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace slm {
namespace {

// SLM_BIN_DIR is set at build time; the fixture skips every test when the program is not built
// there.
const std::string kProgram = std::string(SLM_BIN_DIR) + "/slmeter-sim";

// A pid of -1 and a null stream mean launch could not create the pipe.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Starts the program with its stdout on a pipe; stderr is discarded.
Child launch(std::vector<std::string> args)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        // Closing both pipe ends after dup2 leaves stdout as the only writer, so the parent's
        // reader sees end of file once the program exits.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kProgram.c_str()));
        for (std::string& a : args)
            argv.push_back(a.data());
        // execv needs a null-terminated argv; if execv returns, _exit with 127 ends the child
        // without flushing the stdio buffers copied from the parent.
        argv.push_back(nullptr);
        ::execv(kProgram.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end, which lets fgets return null once the program ends.
    return {pid, ::fdopen(pipeFds[0], "r")};
}

int waitExit(pid_t pid)
{
    int status = 0;
    // Checks every 10 ms for up to 300 turns, about three seconds. Death by a signal returns 128
    // plus the signal number, for example 143 for SIGTERM, and a timeout kills the program and
    // returns -1.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

class SimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kProgram.c_str(), X_OK) != 0)
            GTEST_SKIP() << kProgram << " is not built";
    }
};

TEST_F(SimProgram, PrintsThePortFirstSendsFramesAndHangsUpOnSchedule)
{
    Child c = launch({"--level", "48.5", "--hang-up-at", "0.8"});
    ASSERT_GT(c.pid, 0);
    char line[256] = {};
    // The first stdout line is the pseudo-terminal path, ending in a newline.
    ASSERT_NE(std::fgets(line, sizeof line, c.out), nullptr);
    std::string path(line);
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.back(), '\n');
    path.pop_back();
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    std::vector<std::uint8_t> bytes;
    bool hungUp = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Reads for up to three seconds, or until the port hangs up, which --hang-up-at 0.8 schedules
    // after 0.8 s.
    while (!hungUp && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        else
            hungUp = (p.revents & POLLHUP) != 0 || n == 0 || errno == EIO;
    }
    ::close(fd);
    EXPECT_TRUE(hungUp);
    const auto frames = test::framesIn(bytes);
    ASSERT_GE(frames.size(), 2u);
    test::ReceivedState r;
    test::applyFrame(frames.back().data(), r);
    EXPECT_DOUBLE_EQ(r.level, 48.5);
    // The scheduled hang-up ends the program with exit code 0.
    EXPECT_EQ(waitExit(c.pid), 0);
    std::fclose(c.out);
}

TEST_F(SimProgram, EndsCleanlyOnSigterm)
{
    Child c = launch({});
    ASSERT_GT(c.pid, 0);
    char line[256] = {};
    // Reading the port line first ensures the program is running before SIGTERM is sent; it must
    // then exit with 0 instead of dying from the signal.
    ASSERT_NE(std::fgets(line, sizeof line, c.out), nullptr);
    ::kill(c.pid, SIGTERM);
    EXPECT_EQ(waitExit(c.pid), 0);
    std::fclose(c.out);
}

TEST_F(SimProgram, HelpAndBadOptions)
{
    Child help = launch({"--help"});
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, help.out), nullptr);
    EXPECT_EQ(std::string(line).rfind("usage: slmeter-sim", 0), 0u);
    EXPECT_EQ(waitExit(help.pid), 0);
    std::fclose(help.out);

    Child bad = launch({"--rate", "fast"});
    // A usage error exits with 2 and leaves stdout empty; stderr is discarded here.
    EXPECT_EQ(waitExit(bad.pid), 2);
    EXPECT_EQ(std::fgets(line, sizeof line, bad.out), nullptr) << "nothing on stdout for a usage error";
    std::fclose(bad.out);
}

}  // namespace
}  // namespace slm
