#pragma once

#include <string>

namespace slm {

// Logger readings a download did not store, by reason.
struct SkippedReadings {
    // Readings while no group header had ever set the logger cursor: they have no time.
    long beforeFirstHeader = 0;
    // Readings that are not four decimal digits (their time slot still passes), and a
    // trailing single byte too short to be a reading.
    long notDecimal = 0;

    long total() const { return beforeFirstHeader + notDecimal; }
    SkippedReadings& operator+=(const SkippedReadings& other)
    {
        beforeFirstHeader += other.beforeFirstHeader;
        notDecimal += other.notDecimal;
        return *this;
    }
    bool operator==(const SkippedReadings&) const = default;
};

// "N logger readings were skipped: A before the first group header, B not decimal" (only
// the reasons that occurred; "1 logger reading was skipped: ..." for one). Empty when none
// was skipped.
std::string skippedReadingsText(const SkippedReadings& skipped);

}  // namespace slm
