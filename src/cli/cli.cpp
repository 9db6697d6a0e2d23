#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/exit_codes.h"

#include <cstdio>
#include <map>

namespace slm::cli {

namespace {

using Command = int (*)(const std::vector<std::string>&);

const std::map<std::string, Command>& commands()
{
    static const std::map<std::string, Command> table = {
        {"ports", runPorts},       {"monitor", runMonitor}, {"record", runRecord},
        {"download", runDownload}, {"convert", runConvert}, {"report", runReport},
        {"stats", runStats},
    };
    return table;
}

}  // namespace

const char* usageText()
{
    return "usage:\n"
           "  slmeter [--port PATH | --demo]       the desktop program\n"
           "  slmeter ports                        list serial ports; the meter's bridge is marked *\n"
           "  slmeter monitor  (--port PATH|--demo) [--count N] [--json]\n"
           "  slmeter record   (--port PATH|--demo) --rate SECONDS --count N --out FILE.txt [--xls FILE.xls]\n"
           "  slmeter download (--port PATH|--demo) --out-dir DIR\n"
           "  slmeter convert  IN.txt --xls OUT.xls\n"
           "  slmeter report   IN.txt (--data|--graph) --pdf OUT.pdf\n"
           "  slmeter stats    IN.txt [--threshold DB] [--interval SECONDS] [--json]\n"
           "exit codes: 0 success, 2 usage, 3 meter or link problem, 4 file problem, 130 interrupted\n";
}

bool isSubcommand(const std::string& word)
{
    return commands().count(word) != 0;
}

int usageError(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "slmeter %s: %s\n%s", command.c_str(), message.c_str(), usageText());
    return kExitUsage;
}

int run(int argc, char** argv)
{
    if (argc < 2)
        return usageError("", "no subcommand");
    const auto it = commands().find(argv[1]);
    if (it == commands().end())
        return usageError(argv[1], "unknown subcommand");
    std::vector<std::string> words(argv + 2, argv + argc);
    return it->second(words);
}

}  // namespace slm::cli
