/*
 * Builds the whole tab-separated export in one string: start time, maximum, minimum, average and
 * sample rate lines, a title line, then one numbered row per sample. Every line, including each
 * row, ends with kEnd, a tab followed by CR LF, and every number is formatted to two decimals.
 */
#include "core/files/spreadsheet_export.h"

#include "core/samples/number_text.h"

namespace slm {

std::string formatSpreadsheet(std::span<const Sample> samples, const SampleStatistics& stats,
                              SpreadsheetVariant variant)
{
    constexpr const char* kEnd = "\t\r\n";
    std::string out;
    out.reserve(256 + samples.size() * 48);

    out += "StartTime\t";
    out += stats.startTime;
    out += kEnd;

    out += "Max\t";
    out += formatFixed(stats.maxValue, 2);
    out += " @ ";
    out += stats.maxTime;
    out += "  ";
    out += stats.maxUnit;
    // Only the data-logger variant adds this blank after the maximum's unit; the minimum line
    // never gets one.
    if (variant == SpreadsheetVariant::DataLogger)
        out += ' ';
    out += kEnd;

    out += "Min\t";
    out += formatFixed(stats.minValue, 2);
    out += " @ ";
    out += stats.minTime;
    out += "  ";
    out += stats.minUnit;
    out += kEnd;

    out += "Average\t";
    out += formatFixed(stats.average, 2);
    out += kEnd;

    out += "SampleRate\t";
    out += formatFixed(stats.sampleRate, 2);
    out += kEnd;

    out += "ID\tUnit\tValue\tDateTime";
    out += kEnd;

    // The pre-increment gives the first sample ID 1, so the IDs run 1..n in span order.
    long id = 0;
    for (const Sample& s : samples) {
        out += std::to_string(++id);
        out += '\t';
        out += s.unit;
        out += '\t';
        out += formatFixed(s.value, 2);
        out += '\t';
        out += s.timeText;
        out += kEnd;
    }
    return out;
}

}  // namespace slm
