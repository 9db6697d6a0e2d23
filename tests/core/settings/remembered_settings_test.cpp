/*
 * Checks the remembered-settings file: threshold, run rate and sample count, port mode and manual
 * port, live trend, window and logger geometry, and last-used folders. Reading takes each value
 * from an INI document and falls back to first-start defaults on missing or bad text. Numbers are
 * clamped into their ranges. Writing keeps unrelated sections and lines, updates keys in place,
 * and leaves out any text that could not be read back as a single value. ThresholdSetting::active
 * yields the level only while the threshold is shown.
 */
#include "core/settings/remembered_settings.h"

#include "core/settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace slm {
namespace {

// Builds settings that differ from the defaults only in the threshold.
RememberedSettings withThreshold(bool shown, double level)
{
    RememberedSettings s;
    s.threshold = {shown, level};
    return s;
}

TEST(RememberedSettings, ReadsTheThresholdAndFallsBackOnBadValues)
{
    // Section and key names ignore case and surrounding blanks. A threshold of 62.25 reads as
    // 62.3, −5 clamps to 0 and 1e9 to 150. "yes" is not a shown flag, non-numbers fall back to 70,
    // and a Threshold outside [Graph] is ignored.
    const struct {
        const char* file;
        RememberedSettings expected;
    } cases[] = {
        {"", withThreshold(false, 70.0)},
        {"[Graph]\nThresholdShown=1\nThreshold=85.5\n", withThreshold(true, 85.5)},
        {"[graph]\r\nthreshold = 62.25\r\nthresholdshown=0\r\n", withThreshold(false, 62.3)},
        {"[Graph]\nThresholdShown=yes\nThreshold=loud\n", withThreshold(false, 70.0)},
        {"[Graph]\nThreshold=-5\n", withThreshold(false, 0.0)},
        {"[Graph]\nThreshold=1e9\n", withThreshold(false, 150.0)},
        {"[Other]\nThreshold=80\n", withThreshold(false, 70.0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readRememberedSettings(IniDocument::parse(c.file)), c.expected) << c.file;
}

TEST(RememberedSettings, WritingKeepsOtherSettingsAndReadsBack)
{
    IniDocument ini = IniDocument::parse("; kept\n[6471_BKCOLOR]\nRVALUE=1\n[Graph]\nThreshold=60.0\nLater=x\n");
    writeRememberedSettings(ini, withThreshold(true, 72.5));
    // Threshold is replaced where it stood, before Later=x. The new Graph keys follow Later=x,
    // then the [Run] section begins. Only this 97-character start is compared.
    EXPECT_EQ(ini.text().substr(0, 97),
              "; kept\n[6471_BKCOLOR]\nRVALUE=1\n[Graph]\nThreshold=72.5\nLater=x\nThresholdShown=1\nLiveTrend=1\n[Run]\n");
    EXPECT_EQ(readRememberedSettings(ini), (withThreshold(true, 72.5)));
}

TEST(RememberedSettings, FirstStartValuesAndWhatEachKeyAccepts)
{
    const RememberedSettings first;
    EXPECT_EQ(first.rateIndex, 2);  // "0.5"
    EXPECT_EQ(first.numberOfSamples, 40000);
    EXPECT_TRUE(first.autoPort);
    EXPECT_TRUE(first.liveTrend);
    EXPECT_EQ(readRememberedSettings(IniDocument::parse("")), first);

    // SampleRate text picks the table index ("10" is 9, "1.0" is 3); an unlisted "0.7" keeps index
    // 2. NumberOfSamples clamps 0 to 1 and 99999 to 40000, and rejects 12.5. Only Mode=Manual
    // turns automatic port off. A manual port is still read in auto mode. LiveTrend "off" leaves
    // live trend on, while "0" turns it off.
    const struct {
        const char* file;
        int rateIndex;
        int numberOfSamples;
        bool autoPort;
        std::string manualPort;
        bool liveTrend;
    } cases[] = {
        {"[Run]\nSampleRate=10\nNumberOfSamples=250\n[Port]\nMode=Manual\nManual=COM3\n[Graph]\nLiveTrend=0\n", 9, 250, false, "COM3", false},
        {"[run]\nsamplerate=1.0\nnumberofsamples=0\n[port]\nmode=Auto\nmanual=/dev/ttyACM0\n", 3, 1, true, "/dev/ttyACM0", true},
        {"[Run]\nSampleRate=0.7\nNumberOfSamples=99999\n[Port]\nMode=auto\n[Graph]\nLiveTrend=off\n", 2, 40000, true, "", true},
        {"[Run]\nSampleRate=fast\nNumberOfSamples=12.5\n[Port]\nMode=\n", 2, 40000, true, "", true},
    };
    for (const auto& c : cases) {
        const RememberedSettings s = readRememberedSettings(IniDocument::parse(c.file));
        EXPECT_EQ(s.rateIndex, c.rateIndex) << c.file;
        EXPECT_EQ(s.numberOfSamples, c.numberOfSamples) << c.file;
        EXPECT_EQ(s.autoPort, c.autoPort) << c.file;
        EXPECT_EQ(s.manualPort, c.manualPort) << c.file;
        EXPECT_EQ(s.liveTrend, c.liveTrend) << c.file;
    }
    // Window data is base64 or nothing.
    const RememberedSettings window =
        readRememberedSettings(IniDocument::parse("[Window]\nGeometry=AdnQywADAAA=\nState=not base64!\n"));
    // Geometry that is valid base64 is kept as text; a state with spaces and "!" is dropped.
    EXPECT_EQ(window.windowGeometry, "AdnQywADAAA=");
    EXPECT_EQ(window.windowState, "");
}

TEST(RememberedSettings, EverySettingReadsBackAsWritten)
{
    RememberedSettings s;
    s.threshold = {true, 81.5};
    s.rateIndex = 0;
    s.numberOfSamples = 1234;
    s.autoPort = false;
    s.manualPort = "/dev/serial/by-id/usb-meter-if00";
    s.liveTrend = false;
    s.windowGeometry = "AdnQywADAAAAAAAAAAAAAA==";
    s.windowState = "AAAA/wAAAAD9";
    s.loggerGeometry = "AdnQywADAAAAAAAB";
    // Folder texts with spaces, "=" and brackets must survive the round trip.
    s.lastFolders = {{"DataFile", "/home/u/runs"}, {"Open", "/media/u/USB STICK/a=b [1]"}};
    IniDocument ini = IniDocument::parse("[6471_BKCOLOR]\nRVALUE=1\n");
    writeRememberedSettings(ini, s);
    EXPECT_EQ(readRememberedSettings(IniDocument::parse(ini.text())), s) << ini.text();
    // Rate index 0 is written as its text "0.1", not as the index.
    EXPECT_NE(ini.text().find("[Run]\nSampleRate=0.1\nNumberOfSamples=1234\n"), std::string::npos) << ini.text();
    // The colour key already in the document survives the write.
    EXPECT_EQ(ini.value("6471_BKCOLOR", "RVALUE"), "1");
}

TEST(RememberedSettings, TextsThatCannotStandInOneValueAreNotWritten)
{
    RememberedSettings s;
    // A newline would split the value across lines, so the port is not written and reads back
    // empty. For the same reason the folder with a newline and the one with a leading space are
    // left out.
    s.manualPort = "COM3\n[Graph]";
    s.lastFolders = {{"Open", "/tmp/two\nlines"}, {"Save", " /padded"}, {"Export", "/fine"}};
    IniDocument ini;
    writeRememberedSettings(ini, s);
    const RememberedSettings back = readRememberedSettings(IniDocument::parse(ini.text()));
    EXPECT_EQ(back.manualPort, "");
    EXPECT_EQ(back.lastFolders, (std::map<std::string, std::string>{{"Export", "/fine"}}));
    // Leaving out bad texts does not stop the other settings from being written.
    EXPECT_EQ(back.threshold, s.threshold);
}

TEST(RememberedSettings, FileBesideTheColours)
{
    // Uses the same folder rule as the colour file: a trailing slash is not doubled, and an empty
    // folder gives the bare name.
    EXPECT_EQ(rememberedSettingsPath("/home/u/.config/slmeter"), "/home/u/.config/slmeter/Settings.ini");
    EXPECT_EQ(rememberedSettingsPath("/cfg/"), "/cfg/Settings.ini");
    EXPECT_EQ(rememberedSettingsPath(""), "Settings.ini");
}

TEST(RememberedSettings, ThresholdIsActiveOnlyWhileShown)
{
    // A hidden threshold yields no level even though one is stored.
    EXPECT_EQ((ThresholdSetting{true, 65.5}.active()), 65.5);
    EXPECT_EQ((ThresholdSetting{false, 65.5}.active()), std::nullopt);
}

}  // namespace
}  // namespace slm
