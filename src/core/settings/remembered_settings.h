#pragma once

#include "core/run/run_control.h"
#include "core/samples/sampling_rates.h"

#include <map>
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
inline constexpr const char* kLiveTrendKey = "LiveTrend";
inline constexpr const char* kRunSection = "Run";
inline constexpr const char* kSampleRateKey = "SampleRate";
inline constexpr const char* kNumberOfSamplesKey = "NumberOfSamples";
inline constexpr const char* kPortSection = "Port";
inline constexpr const char* kPortModeKey = "Mode";
inline constexpr const char* kManualPortKey = "Manual";
inline constexpr const char* kWindowSection = "Window";
inline constexpr const char* kGeometryKey = "Geometry";
inline constexpr const char* kStateKey = "State";
inline constexpr const char* kLoggerGeometryKey = "DataLoggerGeometry";
inline constexpr const char* kFoldersSection = "Folders";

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

// The defaults are the values of a first start.
struct RememberedSettings {
    ThresholdSetting threshold;
    int rateIndex = kDefaultRateIndex;                // into kSamplingRates
    int numberOfSamples = RunControl::kMaxGroupNumber;  // a run's sample limit, 1..40000
    bool autoPort = true;                             // "Auto" (true) or "Manual"
    std::string manualPort;                           // what was typed in "Port"; empty: none yet
    bool liveTrend = true;                            // the monitoring graph's trend before a run
    // The main window's geometry and tool bar state as the window system gives them, in
    // base64; opaque here, empty when none was kept.
    std::string windowGeometry;
    std::string windowState;
    std::string loggerGeometry;  // the data-logger window's, the same way
    // The last folder of each file dialog, by the dialog's name.
    std::map<std::string, std::string> lastFolders;

    bool operator==(const RememberedSettings&) const = default;
};

// The settings a document holds. A missing key or an unusable value gives that setting's
// default: a threshold that is not a number, a flag that is not 0 or 1, a rate that is not one
// of the choices, a number of samples that is not a whole number, a mode other than "Auto" or
// "Manual", window data that is not base64. A threshold outside its range is brought to its
// nearest end and rounded to one decimal; so is a number of samples (1..40000).
RememberedSettings readRememberedSettings(const IniDocument& ini);

// Writes every key ("ThresholdShown=1", "Threshold=70.0", "SampleRate=0.5", "Mode=Auto", …),
// keeping the document's other sections and keys. A folder or port text that cannot stand
// in one INI value (a line break, blanks at either end) is not written.
void writeRememberedSettings(IniDocument& ini, const RememberedSettings& settings);

// folder + "/" + kRememberedSettingsFileName; the bare file name when the folder is unknown.
std::string rememberedSettingsPath(const std::string& folder);

}  // namespace slm
