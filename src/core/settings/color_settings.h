#pragma once

#include "core/settings/graph_colors.h"

#include <string>
#include <string_view>

namespace slm {

class IniDocument;

// The settings file of the graph colours and its sections and keys.
inline constexpr const char* kColorConfigFileName = "ColorConfig.ini";
inline constexpr const char* kBackColorSection = "6471_BKCOLOR";
inline constexpr const char* kGridColorSection = "6471_GRIDCOLOR";
inline constexpr const char* kLineColorSection = "6471_LINECOLOR";
inline constexpr const char* kRedKey = "RVALUE";
inline constexpr const char* kGreenKey = "GVALUE";
inline constexpr const char* kBlueKey = "BVALUE";

// A stored channel value: optional sign and decimal digits (anything after them is ignored,
// no digits reads as 0), taken modulo 256 into 0..255; negative values wrap too (-1 is 255).
int colorChannelFromText(std::string_view text);

// The three colours a settings document holds; a missing section or key gives that
// channel's default (GraphColors{}).
GraphColors readGraphColors(const IniDocument& ini);

// Writes all nine keys, sections in the order background, grid, line, values as "%d".
// Other sections and keys of the document are kept.
void writeGraphColors(IniDocument& ini, const GraphColors& colors);

// folder + "/" + kColorConfigFileName; the bare file name when the folder is unknown (empty).
std::string colorSettingsPath(const std::string& folder);

}  // namespace slm
