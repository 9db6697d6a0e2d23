#pragma once

#include <string>

namespace slm {

// What the meter's display shows now, as decoded from its live frames.
// Written only by frame reception (hold) and the live decoder; everything else reads it.
struct LiveReading {
    double level = 50.0;     // displayed level, dB, one decimal
    std::string stamp;       // "DD-MM-YYYY,hh:mm:ss": PC date + meter clock; "" before the first time tag
    int rangeCode = 0;       // 1: 30-80 dB, 2: 50-100 dB, 3: 80-130 dB, 4: auto 30-130 dB; 0 before the first range tag
    bool fast = false;       // FAST (true) or SLOW time weighting
    bool recording = false;  // REC
    bool weightingA = false; // A weighting ("dBA") or C weighting ("dBC")
    bool maxHold = false;    // MAX
    bool minHold = false;    // MIN (never together with maxHold)
    bool hold = false;       // HOLD, set by the meter's hold notice, cleared by the next frame
    bool under = false;      // UNDER range
    bool over = false;       // OVER range
    bool tag0B = false;      // the latest frame carried A5 0B (digits follow the level)
    bool tag0C = false;      // the latest frame carried A5 0C (only the bar follows the level)

    const char* unit() const { return weightingA ? "dBA" : "dBC"; }

    bool operator==(const LiveReading&) const = default;
};

}  // namespace slm
