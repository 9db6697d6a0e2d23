/*
 * Builds the user-facing sentence about skipped logger readings. It names only the reasons that
 * occurred.
 */
#include "core/protocol/skipped_readings.h"

namespace slm {

std::string skippedReadingsText(const SkippedReadings& skipped)
{
    const long total = skipped.total();
    if (total == 0)
        return {};
    std::string text = std::to_string(total) + (total == 1 ? " logger reading was skipped: " : " logger readings were skipped: ");
    // The separator becomes ", " only after the first reason is written. With {2, 1} the text is
    // "3 logger readings were skipped: 2 before the first group header, 1 not decimal".
    const char* separator = "";
    if (skipped.beforeFirstHeader > 0) {
        text += std::to_string(skipped.beforeFirstHeader) + " before the first group header";
        separator = ", ";
    }
    if (skipped.notDecimal > 0)
        text += separator + std::to_string(skipped.notDecimal) + " not decimal";
    return text;
}

}  // namespace slm
