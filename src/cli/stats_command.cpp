#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"
#include "cli/input_file.h"
#include "cli/stats_report.h"

#include <cstdio>
#include <string>

namespace slm::cli {

const CommandHelp& statsHelp()
{
    static const CommandHelp help{
        .name = "stats",
        .synopsis = "IN.txt [--threshold DB] [--interval SECONDS] [--json]",
        .summary = "statistics and acoustic figures of a data file",
        .description =
            "Reads the text data file IN.txt as File > Open does and prints its statistics (start, end, "
            "maximum and minimum with their times, average) and its acoustic figures: the equivalent "
            "continuous level, SEL, the percentile levels L5, L10, L50, L90 and L95, and Lday, Levening, "
            "Lnight and Lden. Samples that mix A and C weighting leave the acoustic figures undefined.",
        .options = {
            {.name = "--threshold", .value = "DB",
             .text = "also the time and the share of the samples above this level"},
            {.name = "--interval", .value = "SECONDS",
             .text = "also the levels of each clock-aligned interval of this length (a whole number of "
                     "seconds that divides a day, such as 60, 300, 900 or 3600)"},
            {.name = "--json", .text = "one JSON object instead of the table"},
        },
        .operands = Completion::Files,
    };
    return help;
}

// slmeter stats IN.txt [--threshold DB] [--interval SECONDS] [--json]: reads IN as the Open
// command does (one group, ID 0) and prints its statistics and acoustic figures, as a
// readable table or as one JSON object.
int runStats(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, statsHelp(), &problem);
    if (!args)
        return usageError("stats", problem);
    if (const std::string input = checkSingleInput(*args); !input.empty())
        return usageError("stats", input);
    const auto options = readStatsOptions(*args, problem);
    if (!options)
        return usageError("stats", problem);
    const std::string& in = args->positional().front();

    const auto group = readInputGroup("stats", in, "compute");
    if (!group)
        return kExitFile;
    const std::string text = statsReport(in, *group, *options);
    // A reader that went away ends the command as an interrupt would.
    return writeStandardOutput(text) ? kExitOk : kExitInterrupted;
}

}  // namespace slm::cli
