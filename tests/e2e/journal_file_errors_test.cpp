// The real slmeter writing into a full disk and into a read-only folder (a small tmpfs of the
// test's own): exit code 4, a message naming the file, an earlier file left intact, no
// temporary file left behind; `record` keeps its samples in the recovery journal and says so.
#include "e2e/process.h"

#include "core/files/journal.h"
#include "support/private_tmpfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

const std::string kEarlier = "the earlier file\n";

std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

std::string joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += n + ";";
    return text;
}

// Runs slmeter with args (journals going to journalFolder) and waits up to 60 s; its
// standard error goes to errPath. The exit code, or -1 when it had to be killed.
int runSlmeter(const std::vector<std::string>& args, const std::string& journalFolder, const std::string& errPath)
{
    const std::string program = binary("slmeter");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::setenv("SLMETER_JOURNAL_DIR", journalFolder.c_str(), 1);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        std::_Exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileErrors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkdir(target.c_str(), 0755), 0); }

    // In the child: an earlier file at name, the tmpfs then made full or read-only, slmeter
    // run; returns "exit|stderr|entries|earlier content".
    std::string attempt(const std::string& name, const std::vector<std::string>& args, bool readOnly)
    {
        const std::string earlier = target + "/" + name;
        FILE* f = std::fopen(earlier.c_str(), "w");
        std::fputs(kEarlier.c_str(), f);
        std::fclose(f);
        if (readOnly ? !remountReadOnly(target) : fillFileSystem(target).empty())
            return "could not prepare the tmpfs";
        const int code = runSlmeter(args, journals.path(), outside.file("stderr"));
        return std::to_string(code) + "|" + readWholeFile(outside.file("stderr")) + "|" + joined(entriesOf(target)) + "|"
            + readWholeFile(earlier);
    }

    TempDir outside;   // the test's own files, on the normal disk
    TempDir journals;  // where record keeps its journal
    std::string target = outside.file("small");  // the tmpfs goes here
    std::string input = std::string(SLM_TEST_DATA_DIR) + "/data_file_good.txt";
};

TEST_F(FileErrors, FullDiskAndReadOnlyFolderKeepTheEarlierFileAndSayWhichFile)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> args;
    } commands[] = {
        {"convert", "out.xls", {"convert", input, "--xls", target + "/out.xls"}},
        {"report", "out.pdf", {"report", input, "--data", "--pdf", target + "/out.pdf"}},
        {"record", "run.txt", {"record", "--demo", "--rate", "0.1", "--count", "5", "--out", target + "/run.txt"}},
    };
    for (const bool readOnly : {false, true}) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? " into a read-only folder" : " into a full disk"));
            const auto [status, out] = inPrivateTmpfs(target, "size=64k", [&] { return attempt(c.file, c.args, readOnly); });
            if (status == kNoPrivateTmpfs)
                GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
            ASSERT_EQ(status, 0);
            const std::string path = target + "/" + c.file;
            const std::string message
                = readOnly ? "Cannot write " + path + ": Read-only file system." : "Disk full while accessing " + path + ".";
            const std::string entries = joined(readOnly ? std::set<std::string>{c.file} : std::set<std::string>{c.file, "filler"});
            EXPECT_EQ(out.substr(0, 2), "4|") << out;
            EXPECT_NE(out.find(message), std::string::npos) << out;
            EXPECT_NE(out.find("|" + entries + "|" + kEarlier), std::string::npos) << out;

            if (std::string(c.name) == "record" && readOnly) {
                // Refused by the check before the run: nothing was sampled, so no journal.
                EXPECT_TRUE(entriesOf(journals.path()).empty());
                EXPECT_EQ(out.find("samples recorded"), std::string::npos) << out;
            } else if (std::string(c.name) == "record") {
                // A full disk still lets the check make its empty temporary file, so the run
                // records; the samples are still in the journal, which the message names.
                const std::set<std::string> left = entriesOf(journals.path());
                ASSERT_EQ(left.size(), 1u);
                const std::string journal = journals.file(*left.begin());
                EXPECT_NE(out.find("the 5 samples recorded are kept in " + journal), std::string::npos) << out;
                const JournalReadResult j = readJournal(readWholeFile(journal));
                EXPECT_TRUE(j.ok());
                EXPECT_EQ(j.samples.size(), 5u);
                EXPECT_FALSE(j.tornTail);
                std::remove(journal.c_str());
            }
        }
    }
}

TEST_F(FileErrors, RecordWithItsJournalOnAFullDiskStillWritesItsFile)
{
    const std::string out = outside.file("run.txt");
    const auto [status, result] = inPrivateTmpfs(target, "size=64k", [&] {
        fillFileSystem(target);
        const int code = runSlmeter({"record", "--demo", "--rate", "0.1", "--count", "5", "--out", out}, target,
                                    outside.file("stderr"));
        return std::to_string(code) + "|" + readWholeFile(outside.file("stderr")) + "|" + joined(entriesOf(target));
    });
    if (status == kNoPrivateTmpfs)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result.substr(0, 2), "0|") << result;
    const std::string reported = "recovery journal: Disk full while accessing " + target + "/run-";
    const std::size_t first = result.find(reported);
    EXPECT_NE(first, std::string::npos) << result;
    EXPECT_EQ(result.find(reported, first + 1), std::string::npos) << "reported more than once: " << result;
    EXPECT_EQ(result.substr(result.rfind('|')), "|filler;");  // no journal, no temporary left
    const std::string written = readWholeFile(out);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 6);  // header and 5 samples
}

}  // namespace
}  // namespace slm::test
