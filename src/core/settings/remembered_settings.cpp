/*
 * Maps the remembered settings to and from five INI sections. Reading starts from the struct's
 * defaults and replaces a field only when its stored text passes that field's check, so a damaged
 * file degrades key by key instead of failing. Writing normalises the same values (clamped rate
 * index and sample count, one-decimal threshold) and skips texts that the document could not give
 * back unchanged.
 */
#include "core/settings/remembered_settings.h"

#include "core/samples/number_text.h"
#include "core/settings/ini_document.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace slm {

namespace {

std::optional<bool> readFlag(const IniDocument& ini, const char* section, const char* key)
{
    const auto text = ini.value(section, key);
    // A missing key compares unequal to both strings and gives nullopt; any other text, such as
    // "true", is refused.
    if (text == "0" || text == "1")
        return *text == "1";
    return std::nullopt;
}

bool isBase64(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    });
}

// A value the INI document gives back unchanged: one line, no blanks at either end.
bool storable(const std::string& text)
{
    // A line break would split the value across lines, and blanks at either end would be trimmed
    // away when read back.
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
}

std::optional<int> readWholeNumber(const std::string& text)
{
    const std::optional<double> n = parseNumber(text);
    // Fractions, infinities and NaN are refused: "12.5" gives nullopt, while "12.0" gives 12.
    if (!n || !std::isfinite(*n) || *n != std::trunc(*n))
        return std::nullopt;
    // The clamp keeps the cast within int range before the caller clamps again to the sample
    // limits.
    return static_cast<int>(std::clamp(*n, -1e9, 1e9));
}

}  // namespace

RememberedSettings readRememberedSettings(const IniDocument& ini)
{
    RememberedSettings s;
    if (const auto shown = readFlag(ini, kGraphSection, kThresholdShownKey))
        s.threshold.shown = *shown;
    if (const auto text = ini.value(kGraphSection, kThresholdKey))
        if (const std::optional<double> level = parseNumber(*text))
            s.threshold.level = std::round(std::clamp(*level, kThresholdMin, kThresholdMax) * 10.0) / 10.0;
    if (const auto trend = readFlag(ini, kGraphSection, kLiveTrendKey))
        s.liveTrend = *trend;

    if (const auto rate = ini.value(kRunSection, kSampleRateKey))
        if (const std::optional<int> index = rateIndexForText(*rate))
            s.rateIndex = *index;
    if (const auto count = ini.value(kRunSection, kNumberOfSamplesKey))
        if (const std::optional<int> n = readWholeNumber(*count))
            s.numberOfSamples = std::clamp(*n, RunControl::kMinGroupNumber, RunControl::kMaxGroupNumber);

    // This comparison is case sensitive, unlike the key lookup, so "auto" is refused and the
    // default stays.
    if (const auto mode = ini.value(kPortSection, kPortModeKey); mode == "Auto" || mode == "Manual")
        s.autoPort = *mode == "Auto";
    if (const auto port = ini.value(kPortSection, kManualPortKey))
        s.manualPort = *port;

    // Each window text is taken only when every character is base64; otherwise the field stays
    // empty.
    for (auto [key, field] : {std::pair{kGeometryKey, &s.windowGeometry}, std::pair{kStateKey, &s.windowState},
                              std::pair{kLoggerGeometryKey, &s.loggerGeometry}})
        if (const auto text = ini.value(kWindowSection, key); text && isBase64(*text))
            *field = *text;

    // Empty folders are dropped. For repeated names the first entry wins, because emplace does not
    // overwrite.
    for (const auto& [name, folder] : ini.entries(kFoldersSection))
        if (!folder.empty())
            s.lastFolders.emplace(name, folder);
    return s;
}

void writeRememberedSettings(IniDocument& ini, const RememberedSettings& settings)
{
    ini.setValue(kGraphSection, kThresholdShownKey, settings.threshold.shown ? "1" : "0");
    ini.setValue(kGraphSection, kThresholdKey, formatFixed(settings.threshold.level, 1));
    ini.setValue(kGraphSection, kLiveTrendKey, settings.liveTrend ? "1" : "0");
    // The clamp keeps an out-of-range index from reading past kSamplingRates. The combo text ("1",
    // not "1.0") is what rateIndexForText reads back.
    const int rate = std::clamp(settings.rateIndex, 0, static_cast<int>(kSamplingRates.size()) - 1);
    ini.setValue(kRunSection, kSampleRateKey, kSamplingRates[static_cast<std::size_t>(rate)].comboText);
    ini.setValue(kRunSection, kNumberOfSamplesKey,
                 std::to_string(std::clamp(settings.numberOfSamples, RunControl::kMinGroupNumber, RunControl::kMaxGroupNumber)));
    ini.setValue(kPortSection, kPortModeKey, settings.autoPort ? "Auto" : "Manual");
    // When the port text cannot be stored, setValue is not called, so any value already in the
    // document stays.
    if (storable(settings.manualPort))
        ini.setValue(kPortSection, kManualPortKey, settings.manualPort);
    if (isBase64(settings.windowGeometry))
        ini.setValue(kWindowSection, kGeometryKey, settings.windowGeometry);
    if (isBase64(settings.windowState))
        ini.setValue(kWindowSection, kStateKey, settings.windowState);
    if (isBase64(settings.loggerGeometry))
        ini.setValue(kWindowSection, kLoggerGeometryKey, settings.loggerGeometry);
    for (const auto& [name, folder] : settings.lastFolders)
        if (storable(name) && name.find_first_of("=[]") == std::string::npos && !name.empty() && storable(folder))
            ini.setValue(kFoldersSection, name, folder);
}

std::string rememberedSettingsPath(const std::string& folder)
{
    if (folder.empty())
        return kRememberedSettingsFileName;
    return folder + (folder.back() == '/' ? "" : "/") + kRememberedSettingsFileName;
}

}  // namespace slm
