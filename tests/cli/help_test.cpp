// slmeter's usage text, "help COMMAND" and "COMMAND --help", drawn from each command's help.
#include "cli/cli.h"
#include "cli/exit_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm::cli {
namespace {

// Same shape as test::Outcome, but filled by runWords from the whole program's run rather than
// from one subcommand.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Builds argv as main would pass it, with "slmeter" first and then the words. The char pointers
// point into words, which is a by-value copy that lives until run returns.
Outcome runWords(std::vector<std::string> words)
{
    words.insert(words.begin(), "slmeter");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // Both streams are captured before run, so everything it prints is read back here instead of
    // reaching the terminal.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = run(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
}

// Pins the usage text character for character; any change to a command's syntax or to the exit
// codes must be made here too.
TEST(UsageText, KeepsTheUsageLinesAndExitCodesScriptsKnow)
{
    EXPECT_EQ(usageText(),
              "usage:\n"
              "  slmeter [--port PATH | --demo]       the desktop program\n"
              "  slmeter ports                        list serial ports; the meter's bridge is marked *\n"
              "  slmeter monitor  (--port PATH|--demo) [--count N] [--json]\n"
              "  slmeter record   (--port PATH|--demo) --rate SECONDS --count N --out FILE.txt [--xls FILE.xls] [--csv FILE.csv]\n"
              "  slmeter download (--port PATH|--demo) --out-dir DIR [--overwrite]\n"
              "  slmeter convert  IN.txt [--xls OUT.xls] [--csv OUT.csv]\n"
              "  slmeter report   IN.txt (--data --pdf OUT.pdf | --graph (--pdf OUT.pdf | --png OUT.png | --svg OUT.svg) "
              "[--size WxH])\n"
              "  slmeter stats    IN.txt [--threshold DB] [--interval SECONDS] [--json]\n"
              "  slmeter log      (--port PATH | --demo) --store FILE.sqlite [--rate SECONDS] [--interval SECONDS] "
              "[--station ID] [--mqtt URL [--topic-prefix P] [--mqtt-user U --mqtt-password-file F] [--mqtt-ca FILE] "
              "[--ha-discovery]] [--retention-days N] [--config FILE]\n"
              "  slmeter query    --store FILE.sqlite [--station ID] [--from TIME] [--to TIME] (--txt OUT.txt | --csv OUT.csv | --stats "
              "[--json] [--threshold DB] [--interval SECONDS])\n"
              "  slmeter help     [COMMAND]           describe a command and its options\n"
              "exit codes: 0 success, 2 usage, 3 meter or link problem, 4 file problem, 130 interrupted\n");
}

// For each command in programHelp, "help COMMAND" must exit 0 and start with its usage line, with
// nothing on stderr. Each option must appear as two spaces and its name, followed by a space and
// its value when it takes one.
TEST(Help, EveryCommandDescribesItselfAndEachOfItsOptions)
{
    for (const CommandHelp& command : programHelp().commands) {
        SCOPED_TRACE(command.name);
        EXPECT_FALSE(command.summary.empty());
        EXPECT_FALSE(command.description.empty());
        const Outcome help = runWords({"help", command.name});
        EXPECT_EQ(help.exitCode, kExitOk);
        EXPECT_EQ(help.out.rfind("usage: slmeter " + command.name, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        for (const OptionHelp& option : command.options) {
            EXPECT_FALSE(option.text.empty()) << option.name;
            EXPECT_NE(help.out.find("  " + option.name + (option.value.empty() ? "" : " " + option.value)),
                      std::string::npos)
                << option.name;
        }
        // The help command itself is skipped. For every other command, --help alone and -h after
        // another word ("x") must both print exactly what "help COMMAND" prints.
        if (command.name != "help") {
            // --help or -h anywhere among a command's words prints the same, and runs nothing.
            EXPECT_EQ(runWords({command.name, "--help"}).out, help.out);
            EXPECT_EQ(runWords({command.name, "x", "-h"}).out, help.out);
        }
    }
}

TEST(Help, WithoutACommandListsEveryCommand)
{
    const Outcome help = runWords({"help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    // The usage text comes first; after it, each command must appear on a line that begins with
    // two spaces and its name followed by a space.
    EXPECT_EQ(help.out.rfind(usageText(), 0), 0u);
    for (const CommandHelp& command : programHelp().commands)
        EXPECT_NE(help.out.find("\n  " + command.name + " "), std::string::npos) << command.name;
}

TEST(Help, WrongWordsAreUsageErrors)
{
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"help", "nosuch"}, "slmeter help: unknown command nosuch\n"},
        {{"help", "convert", "report"}, "slmeter help: takes one command name\n"},
        {{"nosuch", "--help"}, "slmeter nosuch: unknown subcommand\n"},
        {{"convert", "in.txt", "--xls", "out.xls", "--pdf", "x.pdf"}, "slmeter convert: unknown option --pdf\n"},
    };
    // Every wrong call exits with kExitUsage, prints nothing on stdout, and writes its message
    // followed by the whole usage text to stderr. This includes an unknown option reached through
    // the top-level run.
    for (const auto& c : cases) {
        const Outcome o = runWords(c.words);
        EXPECT_EQ(o.exitCode, kExitUsage) << c.message;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message + usageText());
    }
}

}  // namespace
}  // namespace slm::cli
