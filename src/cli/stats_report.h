#pragma once

#include "cli/arguments.h"
#include "core/samples/group_list.h"

#include <optional>
#include <string>

namespace slm::cli {

// --threshold DB, --interval SECONDS and --json, as stats and query take them.
struct StatsOptions {
    std::optional<double> threshold;
    std::optional<long> intervalSeconds;
    bool json = false;
};
// nullopt with the problem for the usage error when a value is wrong.
std::optional<StatsOptions> readStatsOptions(const Arguments& args, std::string& problem);

// What slmeter stats prints about one group of samples (a data file, a range of the store):
// its statistics and acoustic figures, the day-evening-night levels and, with an interval
// length, the clock interval levels; as a readable table headed by name, or as one JSON
// object. threshold in dB. Requires a group with samples.
std::string statsReport(const std::string& name, const ShownGroup& group, const StatsOptions& options);

}  // namespace slm::cli
