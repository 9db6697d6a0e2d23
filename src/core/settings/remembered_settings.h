#pragma once

#include <optional>
#include <string>

namespace slm {

class IniDocument;

// The settings the program remembers between sessions besides the graph colours, kept in
// "Settings.ini" beside "ColorConfig.ini".
inline constexpr const char* kRememberedSettingsFileName = "Settings.ini";
inline constexpr const char* kGraphSection = "Graph";
inline constexpr const char* kThresholdShownKey = "ThresholdShown";
inline constexpr const char* kThresholdKey = "Threshold";

// Threshold levels a user can choose, dB.
inline constexpr double kThresholdMin = 0.0;
inline constexpr double kThresholdMax = 150.0;

// The threshold line on the graphs and the time above it in the "Acoustics" groups.
struct ThresholdSetting {
    bool shown = false;
    double level = 70.0;  // dB, kThresholdMin … kThresholdMax, one decimal

    // The level while the line is shown.
    std::optional<double> active() const { return shown ? std::optional<double>(level) : std::nullopt; }

    bool operator==(const ThresholdSetting&) const = default;
};

struct RememberedSettings {
    ThresholdSetting threshold;

    bool operator==(const RememberedSettings&) const = default;
};

// The settings a document holds. A missing key, or a value that is not a number (threshold)
// or not 0 or 1 (shown), gives that setting's default; a threshold outside the range is
// brought to its nearest end and rounded to one decimal.
RememberedSettings readRememberedSettings(const IniDocument& ini);

// Writes every key ("ThresholdShown=1", "Threshold=70.0"), keeping the document's other
// sections and keys.
void writeRememberedSettings(IniDocument& ini, const RememberedSettings& settings);

// folder + "/" + kRememberedSettingsFileName; the bare file name when the folder is unknown.
std::string rememberedSettingsPath(const std::string& folder);

}  // namespace slm
