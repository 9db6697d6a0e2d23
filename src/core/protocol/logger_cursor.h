#pragma once

#include <string>

namespace slm {

// Where the logger decoder stands: the local time of the next reading and the current group's
// unit and interval. Kept across downloads; a group header overwrites all of it but lastLevel.
// All zero and empty until the first group header.
struct LoggerCursor {
    int day = 0;
    int month = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string unitText;    // "dBA" or "dBC"
    double interval = 0.0;   // seconds between the group's readings (whole seconds, 0..99)
    double lastLevel = 0.0;  // dB, the latest reading stored

    bool operator==(const LoggerCursor&) const = default;
};

}  // namespace slm
