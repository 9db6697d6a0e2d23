#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace slm::test {

// A child process of the test: the real slmeter or slmeter-sim binaries. Standard output
// and standard error go to files in a temporary folder (read them after it ended); the
// first line of standard output can be waited for while it runs.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args);
    ~Process();  // kills a child still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    // The first line written to standard output, waiting up to timeout.
    std::optional<std::string> firstLine(std::chrono::milliseconds timeout);
    // Waits for the exit; the exit code (128 + signal for a signal), or nullopt on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void signal(int sig);

    std::string out() const;
    std::string err() const;

private:
    int m_pid = -1;
    std::optional<int> m_exit;
    std::string m_dir;
};

// A run of the real slmeter binary to its end (at most 30 s; exit -1 when it did not end).
struct Finished {
    int exit;
    std::string out;
    std::string err;
};
Finished slmeter(const std::vector<std::string>& args);

// The path of a binary built next to the tests.
std::string binary(const char* name);

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readWholeFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace slm::test
