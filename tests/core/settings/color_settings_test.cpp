/*
 * Checks the three graph colours (background, grid and line) stored as nine R/G/B keys in an INI
 * document. A channel text is read as a leading integer wrapped modulo 256, and a non-number reads
 * as 0. A missing key keeps its default. Writing updates existing keys in place whatever their
 * case, appends missing keys to their section, adds missing sections at the end and leaves every
 * other line alone. toColorRef packs red into the lowest byte.
 */
#include "core/settings/color_settings.h"

#include "core/settings/graph_colors.h"
#include "core/settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

TEST(ColorChannel, WrapsModulo256AndReadsNonNumbersAsZero)
{
    struct Case {
        const char* text;
        int channel;
    };
    const std::vector<Case> cases = {
        {"0", 0},       {"255", 255},   {"256", 0},   {"300", 44},   {"356", 100}, {"-1", 255},
        {"-256", 0},    {"-300", 212},  {"+5", 5},    {" 7", 7},     {"12abc", 12}, {"abc", 0},
        {"", 0},        {"-", 0},       {"99999999999999999999", 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorChannelFromText(c.text), c.channel) << '"' << c.text << '"';
}

TEST(ColorRef, PacksRedInTheLowByte)
{
    // The layout is 0x00BBGGRR, so blue 0x56 sits highest.
    EXPECT_EQ(toColorRef(RgbColor{0x12, 0x34, 0x56}), 0x00563412u);
    EXPECT_EQ(fromColorRef(0x00563412u), (RgbColor{0x12, 0x34, 0x56}));
}

struct ReadCase {
    const char* name;
    const char* file;
    GraphColors colors;
};

class ReadColors : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadColors, MissingKeysTakeTheirDefaults)
{
    EXPECT_EQ(readGraphColors(IniDocument::parse(GetParam().file)), GetParam().colors);
}

// The defaults are background {0,100,100}, grid {255,0,255} and line {0,0,255}. A key counts only
// under its own section: RVALUE=1 under GRIDCOLOR leaves the empty BKCOLOR section at its
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadColors,
    ::testing::Values(
        ReadCase{"NoFile", "", GraphColors{{0, 100, 100}, {255, 0, 255}, {0, 0, 255}}},
        ReadCase{"LineGreenWraps", "[6471_LINECOLOR]\nGVALUE=356\n", GraphColors{{0, 100, 100}, {255, 0, 255}, {0, 100, 255}}},
        ReadCase{"NotANumberIsZero", "[6471_GRIDCOLOR]\nRVALUE=red\nBVALUE=\n",
                 GraphColors{{0, 100, 100}, {0, 0, 0}, {0, 0, 255}}},
        ReadCase{"AllNineCrLf",
                 "[6471_BKCOLOR]\r\nRVALUE=1\r\nGVALUE=2\r\nBVALUE=3\r\n[6471_GRIDCOLOR]\r\nRVALUE=4\r\nGVALUE=5\r\n"
                 "BVALUE=6\r\n[6471_LINECOLOR]\r\nRVALUE=7\r\nGVALUE=8\r\nBVALUE=300\r\n",
                 GraphColors{{1, 2, 3}, {4, 5, 6}, {7, 8, 44}}},
        ReadCase{"NamesIgnoreCaseAndBlanks", "; colours\n[ 6471_bkcolor ]\n rvalue = 9 \n",
                 GraphColors{{9, 100, 100}, {255, 0, 255}, {0, 0, 255}}},
        ReadCase{"KeyOfAnotherSection", "[6471_GRIDCOLOR]\nRVALUE=1\n[6471_BKCOLOR]\n",
                 GraphColors{{0, 100, 100}, {1, 0, 255}, {0, 0, 255}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteColors, WritesNineKeysInSectionOrderBackgroundGridLine)
{
    IniDocument ini;
    writeGraphColors(ini, GraphColors{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(ini.text(),
              "[6471_BKCOLOR]\nRVALUE=1\nGVALUE=2\nBVALUE=3\n"
              "[6471_GRIDCOLOR]\nRVALUE=4\nGVALUE=5\nBVALUE=6\n"
              "[6471_LINECOLOR]\nRVALUE=7\nGVALUE=8\nBVALUE=9\n");
    // Reading the written text gives back the same nine channels.
    EXPECT_EQ(readGraphColors(IniDocument::parse(ini.text())), (GraphColors{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
}

TEST(WriteColors, UpdatesKeysInPlaceAndKeepsEverythingElse)
{
    IniDocument ini = IniDocument::parse(
        "; kept\n[Other]\nname=value\n\n[6471_LINECOLOR]\ngvalue=356\nextra=1\n\n[6471_BKCOLOR]\nRVALUE=5\n");
    writeGraphColors(ini, GraphColors{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}});
    // The existing lowercase gvalue is rewritten as GVALUE=80 where it stood. RVALUE and BVALUE
    // are appended after extra=1, before the blank line. The missing GRIDCOLOR section goes at the
    // very end.
    EXPECT_EQ(ini.text(),
              "; kept\n[Other]\nname=value\n\n"
              "[6471_LINECOLOR]\nGVALUE=80\nextra=1\nRVALUE=70\nBVALUE=90\n\n"
              "[6471_BKCOLOR]\nRVALUE=10\nGVALUE=20\nBVALUE=30\n"
              "[6471_GRIDCOLOR]\nRVALUE=40\nGVALUE=50\nBVALUE=60\n");
    EXPECT_EQ(ini.value("Other", "name"), "value");
}

TEST(ColorSettingsPath, FileInTheFolderOrTheBareName)
{
    // An empty folder gives the bare file name, and a trailing slash is not doubled.
    EXPECT_EQ(colorSettingsPath(""), "ColorConfig.ini");
    EXPECT_EQ(colorSettingsPath("/home/u/.config/slmeter"), "/home/u/.config/slmeter/ColorConfig.ini");
    EXPECT_EQ(colorSettingsPath("/home/u/.config/slmeter/"), "/home/u/.config/slmeter/ColorConfig.ini");
}

}  // namespace
}  // namespace slm
