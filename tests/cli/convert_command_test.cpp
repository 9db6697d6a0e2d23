/*
 * Tests the convert subcommand in this process through runCaptured, each test in a fresh temporary
 * folder where m_out names out.xls. The whole-file export must match the fixture for both inputs.
 * CSV output, alone or beside the export, must match its fixture, and CSV read back as input must
 * give both files again. File problems must exit with kExitFile and leave no output or stray file,
 * an earlier output must survive a failed run, and usage mistakes must exit with kExitUsage and
 * print the usage.
 */
#include "cli/command_test_support.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace slm::cli {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::fixture;
using test::Outcome;

class ConvertCommand : public test::CommandTest {
protected:
    ConvertCommand() : CommandTest("out.xls") {}

    // runConvert gets only the words after the subcommand name, with no program or subcommand word
    // in front.
    static Outcome convert(const std::vector<std::string>& words) { return test::runCaptured(runConvert, words); }
};

TEST_F(ConvertCommand, WritesTheDataLoggerExportOfTheWholeFile)
{
    // Both inputs must give byte for byte the export in data_file_good.xls; SCOPED_TRACE names the
    // input a failure belongs to.
    for (const char* input : {"data_file_good.txt", "data_file_lf_only.txt"}) {
        SCOPED_TRACE(input);
        const Outcome o = convert({fixture(input), "--xls", m_out});
        EXPECT_EQ(o.exitCode, kExitOk);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(contentOf(m_out), contentOf(fixture("data_file_good.xls")));
    }
}

// Times in UTC: the fixture's offsets are +00:00.
TEST_F(ConvertCommand, WritesCsvAloneOrBesideTheExportAndReadsCsvAsInput)
{
    // Local time is set to UTC so that times print with the fixture's +00:00 offsets whatever the
    // machine's zone; tzset makes the new TZ take effect in this process.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string csv = (m_dir / "out.csv").string();
    const Outcome alone = convert({fixture("data_file_good.txt"), "--csv", csv});
    EXPECT_EQ(alone.exitCode, kExitOk) << alone.err;
    EXPECT_EQ(contentOf(csv), contentOf(fixture("data_file_good.csv")));
    // Asking for --csv alone must not produce the export as well.
    EXPECT_FALSE(fs::exists(m_out));

    // The first CSV is removed so that the second run is shown to write the file anew.
    fs::remove(csv);
    const Outcome both = convert({fixture("data_file_good.txt"), "--csv", csv, "--xls", m_out});
    EXPECT_EQ(both.exitCode, kExitOk) << both.err;
    EXPECT_EQ(contentOf(csv), contentOf(fixture("data_file_good.csv")));
    EXPECT_EQ(contentOf(m_out), contentOf(fixture("data_file_good.xls")));

    // The CSV read back gives the same export and the same CSV.
    const std::string again = (m_dir / "again.csv").string();
    const std::string xls = (m_dir / "again.xls").string();
    // Reading the CSV fixture as input must reproduce both reference files, so a CSV round trip
    // loses nothing that the export or the CSV shows.
    const Outcome fromCsv = convert({fixture("data_file_good.csv"), "--xls", xls, "--csv", again});
    EXPECT_EQ(fromCsv.exitCode, kExitOk) << fromCsv.err;
    EXPECT_EQ(contentOf(xls), contentOf(fixture("data_file_good.xls")));
    EXPECT_EQ(contentOf(again), contentOf(fixture("data_file_good.csv")));
}

TEST_F(ConvertCommand, BadCsvRowIsNamedWithItsLineAndNothingIsWritten)
{
    const std::string in = (m_dir / "in.csv").string();
    std::ofstream(in, std::ios::binary) << "time,level,unit,rate\r\n2026-12-08T14:05:09+00:00,62.40,dBA,0.5\r\n"
                                           "2026-12-08T14:05:10+00:00,loud,dBA,0.5\r\n";
    const std::string csv = (m_dir / "out.csv").string();
    const Outcome o = convert({in, "--xls", m_out, "--csv", csv});
    EXPECT_EQ(o.exitCode, kExitFile);
    EXPECT_EQ(o.err, "slmeter convert: " + in + ": Line 3: \"loud\" is not a valid level.\n");
    // One bad row aborts the whole run: neither requested output is created.
    EXPECT_FALSE(fs::exists(m_out));
    EXPECT_FALSE(fs::exists(csv));
}

TEST_F(ConvertCommand, OptionMayComeFirstAndReplacesAnEarlierOutput)
{
    // A stale file at m_out must be replaced whole, with the option placed before the input.
    std::ofstream(m_out) << "old";
    const Outcome o = convert({"--xls", m_out, fixture("data_file_good.txt")});
    EXPECT_EQ(o.exitCode, kExitOk) << o.err;
    EXPECT_EQ(contentOf(m_out), contentOf(fixture("data_file_good.xls")));
}

TEST_F(ConvertCommand, FileProblemsExitWithFourAndWriteNothing)
{
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string noFolder = (m_dir / "no/such/out.xls").string();
    const struct {
        const char* name;
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {"WrongHeader", fixture("data_file_wrong_header.txt"), m_out,
         fixture("data_file_wrong_header.txt") + ": Data Format is wrong!"},
        {"BadLine", fixture("data_file_bad_line.txt"), m_out,
         fixture("data_file_bad_line.txt") + ": Line 4: \"08-12-2026,25:05:11\" is not a valid time"},
        {"NoSamples", fixture("data_file_header_only.txt"), m_out,
         fixture("data_file_header_only.txt") + ": the file holds no samples"},
        {"MissingInput", missing, m_out, "Cannot read " + missing + ": No such file or directory."},
        {"UnwritableOutput", fixture("data_file_good.txt"), noFolder,
         "Cannot write " + noFolder + ": No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = convert({c.input, "--xls", c.output});
        EXPECT_EQ(o.exitCode, kExitFile);
        EXPECT_EQ(o.out, "");
        // This is only a substring match, so the command may add a prefix before the message.
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(c.output));
        // The folder must be empty afterwards, so no temporary file is left; for UnwritableOutput
        // the missing subfolders are not created either.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 0);
    }
}

TEST_F(ConvertCommand, BadInputLeavesAnEarlierOutputAsItWas)
{
    std::ofstream(m_out) << "earlier export";
    const Outcome o = convert({fixture("data_file_bad_line.txt"), "--xls", m_out});
    EXPECT_EQ(o.exitCode, kExitFile);
    EXPECT_EQ(contentOf(m_out), "earlier export");
}

TEST_F(ConvertCommand, UsageErrorsExitWithTwoAndShowTheUsage)
{
    const std::string in = fixture("data_file_good.txt");
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"Nothing", {}},
        {"NoOutput", {in}},
        {"NoInput", {"--xls", m_out}},
        {"OptionWithoutValue", {in, "--xls"}},
        {"CsvWithoutValue", {in, "--xls", m_out, "--csv"}},
        {"TwoInputs", {in, in, "--xls", m_out}},
        {"UnknownOption", {in, "--xls", m_out, "--pdf", "x.pdf"}},
        {"OptionTwice", {in, "--xls", m_out, "--xls", m_out}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = convert(c.words);
        EXPECT_EQ(o.exitCode, kExitUsage);
        EXPECT_EQ(o.err.rfind("slmeter convert: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("usage:"), std::string::npos);
        // m_out never existed in these tests, so its absence shows that no usage error wrote
        // anything.
        EXPECT_FALSE(fs::exists(m_out));
    }
}

}  // namespace
}  // namespace slm::cli
