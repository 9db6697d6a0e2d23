/*
 * Reads and writes the three graph colours as red, green and blue keys of three INI sections. One
 * table of sections and member pointers drives both directions, so reading and writing visit the
 * same colours in the same order. Reading falls back channel by channel to the GraphColors
 * defaults. Channel text is parsed leniently into 0..255.
 */
#include "core/settings/color_settings.h"

#include "core/settings/ini_document.h"

#include <array>
#include <cctype>

namespace slm {

namespace {

struct ColorEntry {
    const char* section;
    // Member pointer that picks which colour of GraphColors this section holds.
    RgbColor GraphColors::*field;
};

// In the order they are written.
constexpr std::array<ColorEntry, 3> kEntries{{
    {kBackColorSection, &GraphColors::backColor},
    {kGridColorSection, &GraphColors::gridColor},
    {kLineColorSection, &GraphColors::lineColor},
}};

int channel(const IniDocument& ini, const char* section, const char* key, int fallback)
{
    const auto text = ini.value(section, key);
    // Only a missing key keeps the fallback; a present but malformed text reads as 0.
    return text ? colorChannelFromText(*text) : fallback;
}

}  // namespace

int colorChannelFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;  // the digits so far, modulo 256
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = (value * 10 + (text[i] - '0')) % 256;
    // The outer % maps a negative zero or -256 to 0 instead of 256; "-1" gives (256 - 1) % 256 =
    // 255.
    return negative ? (256 - value) % 256 : value;
}

GraphColors readGraphColors(const IniDocument& ini)
{
    GraphColors colors;
    for (const ColorEntry& e : kEntries) {
        RgbColor& c = colors.*e.field;
        // Each channel's fallback is the default already in c, so a section holding only some keys
        // leaves the others at their defaults.
        c = RgbColor{channel(ini, e.section, kRedKey, c.red), channel(ini, e.section, kGreenKey, c.green),
                     channel(ini, e.section, kBlueKey, c.blue)};
    }
    return colors;
}

void writeGraphColors(IniDocument& ini, const GraphColors& colors)
{
    for (const ColorEntry& e : kEntries) {
        // Packing through toColorRef masks each channel to its low byte, so an out-of-range int
        // such as 300 is written as 44.
        const std::uint32_t ref = toColorRef(colors.*e.field);
        ini.setValue(e.section, kRedKey, std::to_string(ref & 0xFF));
        ini.setValue(e.section, kGreenKey, std::to_string(ref >> 8 & 0xFF));
        ini.setValue(e.section, kBlueKey, std::to_string(ref >> 16 & 0xFF));
    }
}

std::string colorSettingsPath(const std::string& folder)
{
    if (folder.empty())
        return kColorConfigFileName;
    // Avoids a doubled slash when the folder already ends in '/'.
    if (folder.back() == '/')
        return folder + kColorConfigFileName;
    return folder + "/" + kColorConfigFileName;
}

}  // namespace slm
