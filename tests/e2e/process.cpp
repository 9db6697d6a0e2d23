/*
 * Runs the programs under test as child processes and gives the tests temporary folders and small
 * file helpers. Process forks and execs a binary with its standard output and error redirected
 * into files in its own temporary folder, so out() and err() can be read at any moment, even while
 * the child still runs. wait() polls for the exit and caches the code. TempDir and Process each
 * delete their folder when destroyed, and a Process whose exit was never seen is killed first.
 * slmeter() combines these into one run with a 30 s limit.
 */
#include "e2e/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace slm::test {

namespace {

// mkdtemp replaces the Xs in place, so the template must be a writable array; on failure an empty
// path is returned.
std::string makeTempDir()
{
    char tmpl[] = "/tmp/slmeter-e2e-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    return dir ? std::string(dir) : std::string();
}

}  // namespace

std::string binary(const char* name)
{
    return std::string(SLM_BIN_DIR) + "/" + name;
}

Process::Process(const std::string& program, const std::vector<std::string>& args) : m_dir(makeTempDir())
{
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    const std::string out = m_dir + "/stdout";
    const std::string err = m_dir + "/stderr";
    m_pid = ::fork();
    if (m_pid == 0) {
        // The files are opened in the child after fork, so the parent never holds descriptors to
        // them.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(o, STDOUT_FILENO);
        ::dup2(e, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // Signals blocked by the test runner must not stay blocked in the child.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program.c_str(), argv.data());
        // Reached only if execv failed; _Exit skips the atexit handlers and stdio buffers copied
        // from the parent, and 127 is the code shells use for a command that could not run.
        std::_Exit(127);
    }
}

Process::~Process()
{
    // A child not yet reaped is killed and reaped so it does not outlive the test; a set m_exit
    // means this already happened.
    if (m_pid > 0 && !m_exit) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::optional<std::string> Process::firstLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = out();
        // out() is reread on each poll, so the line may arrive while the child keeps running; the
        // newline is left off the result.
        const auto nl = text.find('\n');
        if (nl != std::string::npos)
            return text.substr(0, nl);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so later calls return the cached code.
    if (m_exit)
        return m_exit;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // A death by signal becomes 128 plus the signal number, as shells report it: SIGKILL
            // gives 137.
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_exit;
        }
        // On timeout the child keeps running; a later wait or the destructor deals with it.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Process::signal(int sig)
{
    // Does nothing once the exit has been seen, so a reused pid is never signalled.
    if (m_pid > 0 && !m_exit)
        ::kill(m_pid, sig);
}

std::string Process::out() const
{
    return readWholeFile(m_dir + "/stdout");
}

std::string Process::err() const
{
    return readWholeFile(m_dir + "/stderr");
}

TempDir::TempDir() : m_path(makeTempDir()) {}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that does not exist gives an empty string.
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Finished slmeter(const std::vector<std::string>& args)
{
    Process p(binary("slmeter"), args);
    const std::optional<int> code = p.wait(std::chrono::seconds(30));
    // A timeout becomes exit code -1; the destructor then kills the child, after its output has
    // been read.
    return {code.value_or(-1), p.out(), p.err()};
}

}  // namespace slm::test
