#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/samples/group_list.h"
#include "io/file_io.h"

#include <cstdio>

namespace slm::cli {

namespace {

int fileProblem(const std::string& message)
{
    std::fprintf(stderr, "slmeter convert: %s\n", message.c_str());
    return kExitFile;
}

}  // namespace

// slmeter convert IN.txt --xls OUT.xls: reads IN as the Open command does (one group, ID 0)
// and writes the data-logger window's export of that group to OUT. OUT is written only
// when IN reads completely and holds samples.
int runConvert(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, {"--xls"}, {}, &problem);
    if (!args)
        return usageError("convert", problem);
    if (args->positional().empty())
        return usageError("convert", "no input file");
    if (args->positional().size() > 1)
        return usageError("convert", "more than one input file");
    const auto out = args->value("--xls");
    if (!out)
        return usageError("convert", "--xls OUT.xls is required");
    const std::string& in = args->positional().front();

    const FileReadResult read = readFile(in);
    if (!read.ok())
        return fileProblem(read.error);

    const DataFileReadResult parsed = parseDataFile(read.bytes);
    if (!parsed.ok())
        return fileProblem(in + ": " + parsed.error);
    if (parsed.samples.empty())
        return fileProblem(in + ": the file holds no samples; nothing to convert.");

    const ShownGroup group = selectGroup(parsed.samples, 0);
    const FileWriteResult written
        = writeFileAtomically(*out, formatSpreadsheet(group.samples.samples(), group.stats, SpreadsheetVariant::DataLogger));
    if (!written.ok())
        return fileProblem(written.error);
    return kExitOk;
}

}  // namespace slm::cli
