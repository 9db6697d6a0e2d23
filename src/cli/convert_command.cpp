#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/files/spreadsheet_export.h"
#include "io/file_io.h"

namespace slm::cli {

const CommandHelp& convertHelp()
{
    static const CommandHelp help{
        .name = "convert",
        .synopsis = "IN.txt --xls OUT.xls",
        .summary = "convert a data file to the spreadsheet export",
        .description = "Reads the text data file IN.txt as File > Open does and writes the data-logger window's "
                       "tab-separated export of it to OUT.xls. OUT.xls is written only when IN.txt reads "
                       "completely and holds samples; a bad line is reported with its number.",
        .options = {
            {.name = "--xls", .value = "OUT.xls", .text = "the export to write", .completion = Completion::Files},
        },
        .operands = Completion::Files,
    };
    return help;
}

// slmeter convert IN.txt --xls OUT.xls: reads IN as the Open command does (one group, ID 0)
// and writes the data-logger window's export of that group to OUT. OUT is written only
// when IN reads completely and holds samples.
int runConvert(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, convertHelp(), &problem);
    if (!args)
        return usageError("convert", problem);
    if (const std::string input = checkSingleInput(*args); !input.empty())
        return usageError("convert", input);
    const auto out = args->value("--xls");
    if (!out)
        return usageError("convert", "--xls OUT.xls is required");
    const std::string& in = args->positional().front();

    const auto group = readInputGroup("convert", in, "convert");
    if (!group)
        return kExitFile;
    const FileWriteResult written
        = writeFileAtomically(*out, formatSpreadsheet(group->samples.samples(), group->stats, SpreadsheetVariant::DataLogger));
    if (!written.ok())
        return fileProblem("convert", written.error);
    return kExitOk;
}

}  // namespace slm::cli
