#pragma once

#include "core/common/command_help.h"
#include "sim/simulator_options.h"

#include <optional>
#include <string>
#include <vector>

namespace slm {

// The command line of slmeter-sim: the meter's options plus faults scheduled in time.
struct SimulatorArguments {
    SimulatorOptions options;
    bool verbose = false;         // report received keys and requests on stderr
    double holdEverySeconds = 0;  // > 0: a hold notice this often
    double silenceAtSeconds = -1; // >= 0: fall silent this long after the start ...
    double silenceForSeconds = 0; // ... for this long
    double hangUpAtSeconds = -1;  // >= 0: hang up this long after the start, then exit
    std::string frameLog;         // non-empty: write every live frame sent to this file, in hex
    bool help = false;
    bool version = false;
};

// Parses the words after the program name. nullopt with *error naming the first problem.
std::optional<SimulatorArguments> parseSimulatorArguments(const std::vector<std::string>& words, std::string* error);

// The help of slmeter-sim: its --help, --version and manual page.
const ProgramHelp& simulatorHelp();

}  // namespace slm
