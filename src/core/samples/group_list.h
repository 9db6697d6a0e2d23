#pragma once

#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <optional>
#include <string>
#include <vector>

namespace slm {

// One row of the data-logger window's group list: a run of consecutive samples with the
// same group number, described by its first sample.
struct GroupRow {
    int group = 0;
    std::string timeText;
    std::string unit;
    double sampleRate = 0.0;  // seconds
    long count = 0;           // samples in the run

    bool operator==(const GroupRow&) const = default;
};

// One row per run of equal group numbers, in table order: groups 1,1,2,1 give three rows,
// so a group number that occurs in two separate runs gets two rows.
std::vector<GroupRow> buildGroupList(const SampleTable& table);

// The entry of the sampling-rate list ("0.1", "0.2", "0.5", "1", "1.5", "2", "2.5", "3", "5",
// "10") that shows rate: the rate formatted "%.1f" matched against "0.1" ... "10.0".
// nullopt when no entry matches (e.g. 0.3).
std::optional<int> sampleRateEntryIndex(double rate);

// A group as the data-logger window shows it.
struct ShownGroup {
    SampleTable samples;            // every sample of the group, from all its runs, in table order
    SampleStatistics stats;         // true extremes; startTime and sampleRate from the first sample
    std::optional<int> rateEntry;   // sampleRateEntryIndex of the first sample's rate
};

// Empty samples, reset statistics and no rate entry when no sample has that group number.
ShownGroup selectGroup(const SampleTable& table, int group);

}  // namespace slm
