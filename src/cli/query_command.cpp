/*
 * Answers one query against a logger store. The words are checked against queryHelp's options, and
 * the optional --from and --to times become an epoch-millisecond range. The store is then opened
 * as a reader and one station is picked. readRange copies that station's samples into a
 * SampleTable as group 0, which goes either to statsReport on stdout or, formatted as a data file
 * or CSV, to a file write. Usage mistakes return through usageError and store or file failures
 * through fileProblem; an empty store or range only prints a note and succeeds.
 */
#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"
#include "cli/input_file.h"
#include "cli/stats_report.h"
#include "core/common/iso_time.h"
#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "core/samples/group_list.h"
#include "io/file_io.h"
#include "store/store.h"

#include <cstdio>
#include <limits>
#include <string>

namespace slm::cli {

namespace {

constexpr const char* kCommand = "query";

// The samples of one station in [from, to) as the Open command would read them back from
// a text data file: local time texts, group 0, each with its rate.
bool readRange(Store& store, const std::string& station, EpochMs from, EpochMs to, SampleTable& table)
{
    // The callback returns true for every record, so the walk never stops early; a false result
    // from forEachSample is treated by the caller as a store failure whose text is in
    // store.error().
    return store.forEachSample(station, from, to, [&](const LevelRecord& r) {
        // The time text is rebuilt from each record's own UTC offset, so samples logged across an
        // offset change keep the local time they had when logged.
        table.append(Sample{r.level, formatSampleTime(localTimeAt(r.timeMs, r.utcOffsetS)), r.unit, 0, r.rate,
                            WallTime{r.timeMs, r.utcOffsetS}});
        return true;
    });
}

std::string list(const std::vector<std::string>& names)
{
    // Puts a comma and space only between names, e.g. {a, b} gives a, b; no names gives no text.
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

}  // namespace

const CommandHelp& queryHelp()
{
    static const CommandHelp help{
        .name = "query",
        .synopsis = "--store FILE.sqlite [--station ID] [--from TIME] [--to TIME] (--txt OUT.txt | --csv OUT.csv | "
                    "--stats [--json] [--threshold DB] [--interval SECONDS])",
        .summary = "a range of a logger store as a data file or as figures",
        .description =
            "Reads the samples of one station from a store that slmeter log writes (also while it writes) "
            "and writes them as a text data file, which the desktop program opens, as a CSV file (time with "
            "milliseconds and UTC offset, level, unit, rate), or prints the figures "
            "of slmeter stats for them. TIME is a local time in ISO 8601, such as 2026-12-08T14:00 "
            "(seconds and an offset optional); --from is inclusive, --to exclusive. A store of several "
            "stations needs --station.",
        .options = {
            {.name = "--store", .value = "FILE.sqlite", .text = "the store to read", .completion = Completion::Files},
            {.name = "--station", .value = "ID", .text = "the station to read"},
            {.name = "--from", .value = "TIME", .text = "the first moment to read (default the beginning)"},
            {.name = "--to", .value = "TIME", .text = "the moment to stop before (default the end)"},
            {.name = "--txt", .value = "OUT.txt", .text = "write the samples as a text data file",
             .completion = Completion::Files},
            {.name = "--csv", .value = "OUT.csv", .text = "write the samples as a CSV file",
             .completion = Completion::Files},
            {.name = "--stats", .text = "print the statistics and acoustic figures"},
            {.name = "--json", .text = "with --stats: one JSON object, with the keys of slmeter stats"},
            {.name = "--threshold", .value = "DB", .text = "with --stats: also the time above this level"},
            {.name = "--interval", .value = "SECONDS", .text = "with --stats: also the levels of each clock interval"},
        },
    };
    return help;
}

// slmeter query --store FILE.sqlite [--station ID] [--from TIME] [--to TIME]
//               (--txt OUT.txt | --csv OUT.csv | --stats [--json] [--threshold DB] [--interval S])
// Reads a range of the logger's store (while slmeter log writes it) as a text data file or
// as a CSV file or as the figures of slmeter stats.
int runQuery(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, queryHelp(), &problem);
    if (!args)
        return usageError(kCommand, problem);
    if (!args->positional().empty())
        return usageError(kCommand, "unexpected argument " + args->positional().front());
    if (!args->value("--store"))
        return usageError(kCommand, "--store FILE.sqlite is missing");
    const bool txt = args->has("--txt");
    const bool csv = args->has("--csv");
    const bool stats = args->has("--stats");
    // Exactly one output mode is allowed: giving none of them or two of them are both usage
    // errors.
    if (int(txt) + int(csv) + int(stats) != 1)
        return usageError(kCommand, "give one of --txt OUT.txt, --csv OUT.csv or --stats");
    if (!stats && (args->has("--json") || args->has("--threshold") || args->has("--interval")))
        return usageError(kCommand, "--json, --threshold and --interval go with --stats");
    // Runs for every mode; its options were already refused above unless --stats was given.
    const auto statsOptions = readStatsOptions(*args, problem);
    if (!statsOptions)
        return usageError(kCommand, problem);
    // With no bounds given, the range spans every representable time, so the whole station is
    // read.
    EpochMs from = std::numeric_limits<EpochMs>::min();
    EpochMs to = std::numeric_limits<EpochMs>::max();
    // Each option is paired with a pointer to the bound it sets, so one parse and one error text
    // serve both.
    for (const auto& [option, bound] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
        if (const auto text = args->value(option)) {
            const auto ms = parseIsoTime(*text);
            if (!ms)
                return usageError(kCommand, std::string(option) + " needs an ISO 8601 local time such as 2026-12-08T14:00"
                                                " (seconds and an offset optional), not \"" + *text + "\"");
            *bound = *ms;
        }
    }

    const std::string path = *args->value("--store");
    StoreOpenResult opened = Store::openReader(path);
    if (!opened.ok())
        return fileProblem(kCommand, opened.message);
    Store& store = *opened.store;
    // The station list can itself fail to read, which is a store problem rather than an empty
    // store.
    const auto stations = store.stations();
    if (!stations)
        return fileProblem(kCommand, store.error());
    std::string station;
    // A named station must exist; the error lists the stations there are, or says the store is
    // empty.
    if (const auto given = args->value("--station")) {
        station = *given;
        if (std::find(stations->begin(), stations->end(), station) == stations->end())
            return usageError(kCommand, "the store " + path + " holds no station " + station
                                            + (stations->empty() ? "; it is empty" : "; it holds " + list(*stations)));
    } else if (stations->size() == 1) {
        // A store of exactly one station needs no --station.
        station = stations->front();
    } else if (stations->empty()) {
        // An empty store is not an error: nothing is written and the exit is success, as for an
        // empty range below.
        std::fprintf(stderr, "slmeter query: the store %s holds no samples; nothing written\n", path.c_str());
        return kExitOk;
    } else {
        // Several stations with no --station are ambiguous, so the user must pick one.
        return usageError(kCommand, "the store " + path + " holds several stations (" + list(*stations)
                                        + "): choose one with --station ID");
    }

    SampleTable table;
    if (!readRange(store, station, from, to, table))
        return fileProblem(kCommand, store.error());
    // An empty range writes no file, so an existing output file is left as it was.
    if (table.empty()) {
        std::fprintf(stderr, "slmeter query: no samples of station %s in that range; nothing written\n", station.c_str());
        return kExitOk;
    }
    if (stats) {
        // Group 0 is the group readRange gave every sample, so the whole range is selected.
        const ShownGroup group = selectGroup(table, 0);
        // The report is headed with the store path and the station, e.g. logs.sqlite (A1).
        const std::string text = statsReport(path + " (" + station + ")", group, *statsOptions);
        // A reader that went away ends the command as an interrupt would.
        return writeStandardOutput(text) ? kExitOk : kExitInterrupted;
    }
    // Only the chosen format is built, and its path is taken from the option that selected it.
    const FileWriteResult written = txt ? writeFileAtomically(*args->value("--txt"), formatDataFile(table.samples()))
                                        : writeFileAtomically(*args->value("--csv"), formatCsvFile(table.samples()));
    if (!written.ok())
        return fileProblem(kCommand, written.error);
    return kExitOk;
}

}  // namespace slm::cli
