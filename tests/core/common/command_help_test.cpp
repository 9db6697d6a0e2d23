/*
 * Tests the help-text builders. wrapParagraph and paragraphs shape prose, formatOptions lays out
 * option tables, and formatUsage, formatCommandHelp, formatVersion, findCommand and optionNames
 * all work from one ProgramHelp description. The expected strings fix exact columns and blank
 * lines, so any layout change shows here.
 */
#include "core/common/command_help.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

TEST(WrapParagraph, FillsLinesUpToTheWidthWithHangingIndent)
{
    // Each case gives the text, the line width, the indent of the first line and of later lines,
    // and the exact output.
    const struct {
        const char* name;
        std::string text;
        std::size_t width, first, indent;
        std::string expected;
    } cases[] = {
        {"fits", "one two three", 20, 0, 0, "one two three\n"},
        {"breaks before the word that would pass the width", "aaaa bbbb cccc", 9, 0, 0, "aaaa bbbb\ncccc\n"},
        {"indents", "aaaa bbbb cccc", 11, 2, 4, "  aaaa bbbb\n    cccc\n"},
        {"a long word stands alone", "a verylongword b", 6, 0, 0, "a\nverylongword\nb\n"},
        {"runs of spaces and line breaks are one space", "a  b\nc", 20, 0, 0, "a b c\n"},
        {"empty", "", 20, 2, 2, ""},
    };
    // "aaaa bbbb" is 9 characters and fits width 9, but adding " cccc" would pass it. A word wider
    // than the width stands alone on its line rather than being split, and empty text gives no
    // line at all.
    for (const auto& c : cases)
        EXPECT_EQ(wrapParagraph(c.text, c.width, c.first, c.indent), c.expected) << c.name;
}

TEST(Paragraphs, SplitOnEmptyLinesAndDropEmptyOnes)
{
    EXPECT_EQ(paragraphs("one\n\ntwo words\n\n\n\nthree"), (std::vector<std::string>{"one", "two words", "three"}));
    EXPECT_TRUE(paragraphs("").empty());
}

TEST(FormatOptions, TextFromItsColumnLongHeadsOnTheirOwnLineHeadings)
{
    const std::vector<OptionHelp> options{
        {.name = "--out", .value = "FILE", .text = "the file to write, which is a long text"},
        {.name = "--a-very-long-option", .value = "VALUE", .text = "short", .heading = "faults"},
        {.name = "--json", .text = ""},
    };
    // Option text starts at column 14 within width 40. "--a-very-long-option VALUE" reaches past
    // that column, so its text moves to the next line at the column. The heading prints before its
    // option, and an option with neither placeholder nor text is just its name.
    EXPECT_EQ(formatOptions(options, 14, 40),
              "  --out FILE  the file to write, which\n"
              "              is a long text\n"
              "faults:\n"
              "  --a-very-long-option VALUE\n"
              "              short\n"
              "  --json\n");
}

ProgramHelp twoCommands()
{
    // The convert synopsis is too long to share a line with its summary, so that summary never
    // appears in the usage list.
    return ProgramHelp{
        .program = "tool",
        .version = "2.3",
        .main = {.synopsis = "[--x]", .summary = "the window"},
        .commands = {
            {.name = "go", .summary = "go somewhere"},
            {.name = "convert", .synopsis = "IN --out OUT-WHICH-IS-LONG", .summary = "never shown on its line",
             .description = "First paragraph.\n\nSecond.", .options = {{.name = "--out", .value = "OUT", .text = "t"}}},
        },
        .exitCodes = {{0, "success"}, {2, "usage"}},
    };
}

TEST(FormatUsage, AlignsCommandNamesAndPutsShortLinesSummaryAtColumn39)
{
    // Summaries line up at column 39 only on lines short enough to leave room; the long convert
    // line stands alone.
    EXPECT_EQ(formatUsage(twoCommands()),
              "usage:\n"
              "  tool [--x]                           the window\n"
              "  tool go                              go somewhere\n"
              "  tool convert IN --out OUT-WHICH-IS-LONG\n"
              "exit codes: 0 success, 2 usage\n");
}

TEST(FormatCommandHelp, UsageDescriptionOptionsExitCodes)
{
    const ProgramHelp help = twoCommands();
    // Command help joins the usage line, the description's paragraphs, the options table and the
    // exit codes with blank lines between them.
    EXPECT_EQ(formatCommandHelp(help, help.commands[1]),
              "usage: tool convert IN --out OUT-WHICH-IS-LONG\n"
              "\n"
              "First paragraph.\n"
              "\n"
              "Second.\n"
              "\n"
              "options:\n"
              "  --out OUT          t\n"
              "\n"
              "exit codes: 0 success, 2 usage\n");
    EXPECT_EQ(formatVersion(help), "tool 2.3\n");
    EXPECT_EQ(findCommand(help, "go"), &help.commands[0]);
    // The program's own name is not a command, so the lookup gives null.
    EXPECT_EQ(findCommand(help, "tool"), nullptr);
}

TEST(OptionNames, ThoseWithAPlaceholderTakeAValue)
{
    const CommandHelp c{.options = {{.name = "--out", .value = "OUT"}, {.name = "--json"}}};
    // An option takes a value exactly when it has a placeholder.
    EXPECT_EQ(optionNames(c), (std::vector<std::pair<std::string, bool>>{{"--out", true}, {"--json", false}}));
}

}  // namespace
}  // namespace slm
