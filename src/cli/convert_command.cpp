/*
 * Implements the convert subcommand. It validates the arguments, reads the one input file into
 * group 0 through readInputGroup(), then writes the spreadsheet export and the CSV with
 * writeFileAtomically(), each only when its option was given. Any read problem ends the command
 * before anything is written.
 */
#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/files/csv_file.h"
#include "core/files/spreadsheet_export.h"
#include "io/file_io.h"

namespace slm::cli {

const CommandHelp& convertHelp()
{
    static const CommandHelp help{
        .name = "convert",
        .synopsis = "IN.txt [--xls OUT.xls] [--csv OUT.csv]",
        .summary = "convert a data file to the spreadsheet export or CSV",
        .description = "Reads the data file IN.txt (text or CSV, told apart by its first line) as File > Open "
                       "does and writes the data-logger window's tab-separated export of it to OUT.xls, its "
                       "samples as CSV to OUT.csv, or both; at least one is needed. Nothing is written unless "
                       "IN.txt reads completely and holds samples; a bad line is reported with its number.",
        .options = {
            {.name = "--xls", .value = "OUT.xls", .text = "the spreadsheet export to write", .completion = Completion::Files},
            {.name = "--csv", .value = "OUT.csv",
             .text = "the CSV file to write (time,level,unit,rate; ISO 8601 local time with its offset)",
             .completion = Completion::Files},
        },
        .operands = Completion::Files,
    };
    return help;
}

// slmeter convert IN [--xls OUT.xls] [--csv OUT.csv]: reads IN as the Open command does (one
// group, ID 0) and writes the data-logger window's export of that group and/or its CSV. The
// outputs are written only when IN reads completely and holds samples, .xls first.
int runConvert(const std::vector<std::string>& words)
{
    std::string problem;
    // The parser accepts exactly the options in convertHelp(), so --xls and --csv both take a
    // value and any other option is a usage error.
    const auto args = Arguments::parse(words, convertHelp(), &problem);
    if (!args)
        return usageError("convert", problem);
    if (const std::string input = checkSingleInput(*args); !input.empty())
        return usageError("convert", input);
    const auto xls = args->value("--xls");
    const auto csv = args->value("--csv");
    // At least one output is required; with neither option there is nothing to write.
    if (!xls && !csv)
        return usageError("convert", "give --xls OUT.xls, --csv OUT.csv or both");
    const std::string& in = args->positional().front();

    // On failure readInputGroup has already printed the reason, so only the exit code is returned
    // here.
    const auto group = readInputGroup("convert", in, "convert");
    if (!group)
        return kExitFile;
    // The spreadsheet uses the group's samples together with the statistics readInputGroup
    // computed, in the data-logger variant.
    if (xls) {
        const FileWriteResult written = writeFileAtomically(
            *xls, formatSpreadsheet(group->samples.samples(), group->stats, SpreadsheetVariant::DataLogger));
        if (!written.ok())
            return fileProblem("convert", written.error);
    }
    // The .xls is written first, so if the CSV then fails, the .xls stays written and the command
    // still returns kExitFile.
    if (csv) {
        const FileWriteResult written = writeFileAtomically(*csv, formatCsvFile(group->samples.samples()));
        if (!written.ok())
            return fileProblem("convert", written.error);
    }
    return kExitOk;
}

}  // namespace slm::cli
