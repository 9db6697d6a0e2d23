#include "core/settings/remembered_settings.h"

#include "core/samples/number_text.h"
#include "core/settings/ini_document.h"

#include <algorithm>
#include <cmath>

namespace slm {

RememberedSettings readRememberedSettings(const IniDocument& ini)
{
    RememberedSettings s;
    if (const auto shown = ini.value(kGraphSection, kThresholdShownKey); shown == "0" || shown == "1")
        s.threshold.shown = *shown == "1";
    if (const auto text = ini.value(kGraphSection, kThresholdKey))
        if (const std::optional<double> level = parseNumber(*text))
            s.threshold.level = std::round(std::clamp(*level, kThresholdMin, kThresholdMax) * 10.0) / 10.0;
    return s;
}

void writeRememberedSettings(IniDocument& ini, const RememberedSettings& settings)
{
    ini.setValue(kGraphSection, kThresholdShownKey, settings.threshold.shown ? "1" : "0");
    ini.setValue(kGraphSection, kThresholdKey, formatFixed(settings.threshold.level, 1));
}

std::string rememberedSettingsPath(const std::string& folder)
{
    if (folder.empty())
        return kRememberedSettingsFileName;
    return folder + (folder.back() == '/' ? "" : "/") + kRememberedSettingsFileName;
}

}  // namespace slm
