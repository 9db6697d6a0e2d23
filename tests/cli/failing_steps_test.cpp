// Every file-system step of a command's writing fails in turn, through the file adapters'
// fault seam, with the command run in this process: what a failure leaves is the earlier file
// whole, no temporary file, and an error naming the file; for record, the journal still holds
// what was recorded.
#include "cli/command_test_support.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"

#include "core/files/data_file.h"
#include "io/file_faults.h"
#include "io/journal_recovery.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace slm::cli {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::fixture;

const std::string kEarlier = "earlier\n";

std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The journals left under folder, at any depth.
std::vector<std::string> journalsUnder(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.path().extension() == ".journal")
            found.push_back(e.path().string());
    return found;
}

struct Caller {
    const char* name;
    int (*run)(const std::vector<std::string>&);
    std::vector<std::string> outputs;  // file names in the output folder, in the order written
    std::vector<std::string> options;  // the words before the outputs' options
    std::vector<std::string> outputOptions;
    // Whether bytes are a whole new file of this output.
    bool (*whole)(const std::string& name, const std::string& bytes);
};

bool wholeDocument(const std::string& name, const std::string& bytes)
{
    if (name.ends_with(".pdf"))
        return bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos;
    if (name.ends_with(".xls"))
        return bytes.starts_with("StartTime\t") && bytes.ends_with("\r\n");
    return parseDataFile(bytes).ok();
}

class FailingSteps : public test::CommandTest {
protected:
    FailingSteps() : CommandTest("out") {}

    void SetUp() override
    {
        CommandTest::SetUp();
        fs::create_directory(m_out);  // a folder per command
        m_data = m_dir / "data";
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }
    void TearDown() override
    {
        FileFaults::reset();
        ::unsetenv("XDG_DATA_HOME");
        CommandTest::TearDown();
    }

    fs::path m_data;
};

TEST_F(FailingSteps, EachFailingStepOfEveryCommandKeepsTheEarlierFilesAndNamesTheFile)
{
    const Caller callers[] = {
        {"convert", runConvert, {"out.xls"}, {fixture("data_file_good.txt")}, {"--xls"}, wholeDocument},
        {"report", runReport, {"out.pdf"}, {fixture("data_file_good.txt"), "--data"}, {"--pdf"}, wholeDocument},
        {"record", runRecord, {"run.txt", "run.xls"}, {"--demo", "--rate", "0.1", "--count", "3"}, {"--out", "--xls"},
         wholeDocument},
    };
    for (const Caller& c : callers) {
        const fs::path folder = fs::path(m_out) / c.name;
        fs::create_directory(folder);
        std::vector<std::string> words = c.options;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.outputs.size(); ++i) {
            paths.push_back((folder / c.outputs[i]).string());
            words.insert(words.end(), {c.outputOptions[i], paths.back()});
        }
        const std::set<std::string> expectedEntries(c.outputs.begin(), c.outputs.end());
        long keptInJournal = 0;
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(n));
            for (const std::string& p : paths)
                std::ofstream(p, std::ios::binary) << kEarlier;
            FileFaults::failNthStep(n, EIO);
            const test::Outcome o = test::runCaptured(c.run, words);
            const long steps = FileFaults::stepsTaken();
            FileFaults::reset();

            EXPECT_EQ(entriesOf(folder), expectedEntries) << o.err;
            // The outputs are written in order: the ones before the failing one are new and
            // whole, the failing one and those after it are as they were.
            std::size_t replaced = 0;
            while (replaced < paths.size() && c.whole(c.outputs[replaced], contentOf(paths[replaced])))
                ++replaced;
            for (std::size_t i = replaced; i < paths.size(); ++i)
                EXPECT_EQ(contentOf(paths[i]), kEarlier) << c.outputs[i] << ": " << o.err;
            if (o.exitCode == kExitOk) {
                EXPECT_EQ(replaced, paths.size()) << o.err;
            } else {
                EXPECT_EQ(o.exitCode, kExitFile) << o.err;
                ASSERT_LT(replaced, paths.size());
                // The failing file is one still as it was (record checks all its outputs first).
                bool named = false;
                for (std::size_t i = replaced; i < paths.size(); ++i)
                    named = named || o.err.find("Cannot write " + paths[i] + ": Input/output error.") != std::string::npos;
                EXPECT_TRUE(named) << o.err;
            }

            const std::vector<std::string> journals = journalsUnder(m_data);
            if (std::string(c.name) == "record" && replaced == 0 && o.err.find("samples recorded are kept") != std::string::npos) {
                // OUT failed after the run: the journal holds every sample recorded.
                ASSERT_EQ(journals.size(), 1u) << o.err;
                ++keptInJournal;
                std::vector<LeftJournal> left = claimLeftJournals(fs::path(journals[0]).parent_path().string());
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(left[0].content().samples.size(), 3u);
                std::string error;
                EXPECT_TRUE(left[0].discard(&error)) << error;
            } else {
                // Once OUT holds the samples (or nothing was recorded) the journal is gone; a
                // journal that failed on its own leaves nothing.
                EXPECT_TRUE(journals.empty()) << o.err;
            }
            if (steps < n)
                break;  // this run took fewer steps: every one has failed once
        }
        EXPECT_GE(n, 6 * static_cast<long>(paths.size())) << c.name;
        if (std::string(c.name) == "record")
            EXPECT_GT(keptInJournal, 0) << "no failure of OUT after the run was reached";
    }
}

}  // namespace
}  // namespace slm::cli
