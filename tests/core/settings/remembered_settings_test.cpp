#include "core/settings/remembered_settings.h"

#include "core/settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace slm {
namespace {

TEST(RememberedSettings, ReadsTheThresholdAndFallsBackOnBadValues)
{
    const struct {
        const char* file;
        RememberedSettings expected;
    } cases[] = {
        {"", {{false, 70.0}}},
        {"[Graph]\nThresholdShown=1\nThreshold=85.5\n", {{true, 85.5}}},
        {"[graph]\r\nthreshold = 62.25\r\nthresholdshown=0\r\n", {{false, 62.3}}},
        {"[Graph]\nThresholdShown=yes\nThreshold=loud\n", {{false, 70.0}}},
        {"[Graph]\nThreshold=-5\n", {{false, 0.0}}},
        {"[Graph]\nThreshold=1e9\n", {{false, 150.0}}},
        {"[Other]\nThreshold=80\n", {{false, 70.0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readRememberedSettings(IniDocument::parse(c.file)), c.expected) << c.file;
}

TEST(RememberedSettings, WritingKeepsOtherSettingsAndReadsBack)
{
    IniDocument ini = IniDocument::parse("; kept\n[6471_BKCOLOR]\nRVALUE=1\n[Graph]\nThreshold=60.0\nLater=x\n");
    writeRememberedSettings(ini, RememberedSettings{{true, 72.5}});
    EXPECT_EQ(ini.text(), "; kept\n[6471_BKCOLOR]\nRVALUE=1\n[Graph]\nThreshold=72.5\nLater=x\nThresholdShown=1\n");
    EXPECT_EQ(readRememberedSettings(ini), (RememberedSettings{{true, 72.5}}));
}

TEST(RememberedSettings, FileBesideTheColours)
{
    EXPECT_EQ(rememberedSettingsPath("/home/u/.config/slmeter"), "/home/u/.config/slmeter/Settings.ini");
    EXPECT_EQ(rememberedSettingsPath("/cfg/"), "/cfg/Settings.ini");
    EXPECT_EQ(rememberedSettingsPath(""), "Settings.ini");
}

TEST(RememberedSettings, ThresholdIsActiveOnlyWhileShown)
{
    EXPECT_EQ((ThresholdSetting{true, 65.5}.active()), 65.5);
    EXPECT_EQ((ThresholdSetting{false, 65.5}.active()), std::nullopt);
}

}  // namespace
}  // namespace slm
