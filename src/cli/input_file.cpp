/*
 * Shared input handling of convert and report: the positional check, the stderr message with
 * kExitFile, and reading a data file into group 0.
 */
#include "cli/input_file.h"

#include "cli/exit_codes.h"
#include "core/files/sample_file.h"
#include "io/file_io.h"

#include <cstdio>

namespace slm::cli {

std::string checkSingleInput(const Arguments& args)
{
    if (args.positional().empty())
        return "no input file";
    if (args.positional().size() > 1)
        return "more than one input file";
    return {};
}

int fileProblem(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "slmeter %s: %s\n", command.c_str(), message.c_str());
    return kExitFile;
}

std::optional<ShownGroup> readInputGroup(const std::string& command, const std::string& in, const char* purpose)
{
    // Each failing step prints its reason through fileProblem and returns nullopt; parse and
    // empty-file messages are prefixed with the file name.
    const FileReadResult read = readFile(in);
    if (!read.ok()) {
        fileProblem(command, read.error);
        return std::nullopt;
    }
    const DataFileReadResult parsed = readSampleFile(read.bytes);
    if (!parsed.ok()) {
        fileProblem(command, in + ": " + parsed.error);
        return std::nullopt;
    }
    // With purpose "convert", the message ends "nothing to convert."
    if (parsed.samples.empty()) {
        fileProblem(command, in + ": the file holds no samples; nothing to " + purpose + ".");
        return std::nullopt;
    }
    return selectGroup(parsed.samples, 0);
}

}  // namespace slm::cli
