#pragma once

#include "sim/level_profile.h"
#include "sim/live_frame_writer.h"
#include "sim/logger_dump.h"
#include "sim/meter_model.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace slm {

// How a MeterSimulator behaves from its start. Faults can also be switched on later
// through MeterSimulator's methods.
struct SimulatorOptions {
    double framesPerSecond = 10.0;  // live frames per second, 0.1 .. 100
    // Frames as fast as the terminal takes them (soak tests). Their level and clock still
    // follow framesPerSecond: frame n shows the level and time of n / framesPerSecond seconds
    // after the start, as if paced.
    bool unpaced = false;
    LevelProfile profile = LevelProfile::wave(1);
    MeterModel::Indicators indicators;  // the display at power-on
    LiveFrameWriter::DisplayTags displayTags = LiveFrameWriter::DisplayTags::DigitsAndBar;
    long clockOffsetSeconds = 0;  // the meter's clock = the PC's local time + this

    std::vector<LoggerGroup> loggerGroups = demoLoggerGroups();
    bool answersDownloads = true;  // false: the download request is never answered
    bool damagedLogger = false;    // answers as damageLoggerAnswer() damages them
    int requestsBeforeAnswer = 1;  // the meter answers the Nth request (and every Nth after)

    std::uint32_t seed = 1;          // for chunking and garbage
    bool randomChunks = false;       // split what is sent into random pieces ...
    int chunkGapMs = 120;            // ... with this pause between them (longer than a read's 100 ms)
    bool garbage = false;            // inert bytes between live frames
    bool noiseOnly = false;          // inert bytes in place of every live frame: the link
                                     // stays alive, but no reading arrives

    // Called on the simulator's thread with the 20 bytes of every live frame once it has been
    // written whole to the terminal (frames dropped unread are not reported).
    std::function<void(std::span<const std::uint8_t>)> onFrameSent;
    // Called on the simulator's thread once a hold notice (FF) has been written, in order
    // with onFrameSent.
    std::function<void()> onHoldNoticeSent;
};

}  // namespace slm
