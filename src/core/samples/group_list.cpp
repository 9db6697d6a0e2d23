/*
 * Derives the data-logger views of a sample table. buildGroupList scans for changes of group
 * number, and selectGroup gathers every sample of one group into a new table with its statistics
 * and rate-list entry.
 */
#include "core/samples/group_list.h"

#include "core/samples/number_text.h"
#include "core/samples/sampling_rates.h"

#include <array>
#include <utility>

namespace slm {

std::vector<GroupRow> buildGroupList(const SampleTable& table)
{
    std::vector<GroupRow> rows;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Sample& s = table[i];
        // Index 0 always opens a row, so the increment below always has a row to count into.
        if (i == 0 || s.group != table[i - 1].group)
            rows.push_back(GroupRow{s.group, s.timeText, s.unit, s.sampleRate, 0});
        ++rows.back().count;
    }
    return rows;
}

std::optional<int> sampleRateEntryIndex(double rate)
{
    // The set-up texts are the rates written "%.1f".
    const std::string text = formatFixed(rate, 1);
    for (std::size_t i = 0; i < kSamplingRates.size(); ++i)
        if (text == kSamplingRates[i].setupText)
            return static_cast<int>(i);
    return std::nullopt;
}

ShownGroup selectGroup(const SampleTable& table, int group)
{
    std::vector<Sample> picked;
    for (const Sample& s : table)
        if (s.group == group)
            picked.push_back(s);
    ShownGroup shown;
    shown.samples = SampleTable(std::move(picked));
    shown.stats = statisticsOf(shown.samples);
    // front() is read only when some sample was picked; an empty group keeps rateEntry as nullopt.
    if (!shown.samples.empty())
        shown.rateEntry = sampleRateEntryIndex(shown.samples.front().sampleRate);
    return shown;
}

}  // namespace slm
