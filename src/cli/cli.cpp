/*
 * Dispatches the headless subcommands. A static table pairs each command's help with its runner,
 * programHelp() assembles the program's help once from that table plus the main and help entries,
 * and run() picks a runner by argv[1]. isSubcommand() and the help command look names up in the
 * assembled help, while run() searches only the table, so "help" is handled before that search.
 * Usage errors print the message and the full usage text on stderr and return kExitUsage.
 */
#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/exit_codes.h"

#include "slm_version.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

namespace slm::cli {

namespace {

using Runner = int (*)(const std::vector<std::string>&);

// One subcommand: its help accessor, whose name field is what run() matches argv[1] against, and
// the function that runs it.
struct Command {
    const CommandHelp& (*help)();
    Runner run;
};

// The subcommands in the order the usage text shows them.
const std::vector<Command>& commands()
{
    // A function-local static, so the table is built on the first call and every later call
    // returns the same vector.
    static const std::vector<Command> table = {
        {portsHelp, runPorts},       {monitorHelp, runMonitor}, {recordHelp, runRecord},
        {downloadHelp, runDownload}, {convertHelp, runConvert}, {reportHelp, runReport},
        {statsHelp, runStats},       {logHelp, runLog},         {queryHelp, runQuery},
    };
    return table;
}

// The help entry for the help command itself; it has no runner, so it is appended to programHelp()
// but not to the table.
const CommandHelp& helpHelp()
{
    static const CommandHelp help{
        .name = "help",
        .synopsis = "[COMMAND]",
        .summary = "describe a command and its options",
        .description = "Without a COMMAND, the same as slmeter --help. \"slmeter COMMAND --help\" prints the "
                       "same text as \"slmeter help COMMAND\".",
        .operands = Completion::Commands,
    };
    return help;
}

const CommandHelp& mainHelp()
{
    static const CommandHelp help{
        .synopsis = "[--port PATH | --demo]",
        .summary = "the desktop program",
        .description =
            "slmeter is the companion program of a hand-held sound level meter on a CP210x USB serial "
            "bridge. Without a command it opens the desktop program: the meter's live reading on a "
            "replica of the meter with working keys, recording into a table with statistics, a data "
            "list and a zoomable graph, the download of the meter's logger memory, and saving, "
            "reading, exporting and printing the data. Without --port or --demo it finds the meter's "
            "bridge by itself, also when it is plugged in later.\n\n"
            "With a command it works headless: the commands below record, download, convert and "
            "print without a window.",
        .options = {
            {.name = "--port", .value = "PATH", .text = "open the meter on this serial device (e.g. /dev/ttyUSB0)",
             .completion = Completion::SerialPorts},
            {.name = "--demo", .text = "run on the built-in simulated meter"},
            {.name = "--version", .text = "print the version and exit"},
            {.name = "--help", .text = "print this help and exit"},
        },
    };
    return help;
}

}  // namespace

const ProgramHelp& programHelp()
{
    // The immediately invoked lambda builds the help once, on the first call, with the table's
    // commands first and help last.
    static const ProgramHelp help = [] {
        ProgramHelp h{
            .program = "slmeter",
            .version = SLM_VERSION,
            .title = "sound level meter companion: live readings, recording, logger download and graphs",
            .main = mainHelp(),
            .exitCodes = {{kExitOk, "success"},
                          {kExitUsage, "usage"},
                          {kExitMeter, "meter or link problem"},
                          {kExitFile, "file problem"},
                          {kExitInterrupted, "interrupted"}},
            .files = "~/.config/slmeter/ColorConfig.ini holds the graph colours (under $XDG_CONFIG_HOME when "
                     "it is set).\n\n"
                     "~/.local/share/slmeter holds the recovery journal of a run being recorded (under "
                     "$XDG_DATA_HOME when it is set); the next start offers back a run a crash left there.\n\n"
                     "/dev/slmeter-SERIAL is a stable name of the meter's bridge, made by the udev rule "
                     "shipped with the program, which also gives logged-in users access to it.",
            .seeAlso = {"slmeter-sim(1)"},
        };
        for (const Command& c : commands())
            h.commands.push_back(c.help());
        h.commands.push_back(helpHelp());
        return h;
    }();
    return help;
}

std::string usageText()
{
    return formatUsage(programHelp());
}

bool isSubcommand(const std::string& word)
{
    return findCommand(programHelp(), word) != nullptr;
}

// Formats "slmeter COMMAND: MESSAGE" followed by the whole usage text, so each usage error also
// shows every command's usage line.
int usageError(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "slmeter %s: %s\n%s", command.c_str(), message.c_str(), usageText().c_str());
    return kExitUsage;
}

int run(int argc, char** argv)
{
    // A reader of standard output or standard error that goes away must not kill a command
    // before it wrote its files: writes fail with EPIPE instead, and each command decides.
    std::signal(SIGPIPE, SIG_IGN);
    // With no words at all the command name is empty, so the message reads "slmeter : no
    // subcommand".
    if (argc < 2)
        return usageError("", "no subcommand");
    const std::string name = argv[1];
    // words holds argv[2] to argv[argc-1]; it is empty when only the subcommand was given.
    std::vector<std::string> words(argv + 2, argv + argc);
    // "help" alone prints the program help and "help COMMAND" prints that command's help, both on
    // stdout with exit 0; more words or an unknown name are usage errors.
    if (name == "help") {
        if (words.empty()) {
            std::fputs(formatProgramHelp(programHelp()).c_str(), stdout);
            return kExitOk;
        }
        if (words.size() > 1)
            return usageError("help", "takes one command name");
        const CommandHelp* command = findCommand(programHelp(), words.front());
        if (!command)
            return usageError("help", "unknown command " + words.front());
        std::fputs(formatCommandHelp(programHelp(), *command).c_str(), stdout);
        return kExitOk;
    }
    const auto it = std::find_if(commands().begin(), commands().end(),
                                 [&](const Command& c) { return c.help().name == name; });
    if (it == commands().end())
        return usageError(name, "unknown subcommand");
    // Any word equal to --help or -h, wherever it stands, prints the help before the arguments are
    // parsed, so a call with bad options still gets the help instead of a usage error.
    const auto asksForHelp = [](const std::string& w) { return w == "--help" || w == "-h"; };
    if (std::any_of(words.begin(), words.end(), asksForHelp)) {
        std::fputs(formatCommandHelp(programHelp(), it->help()).c_str(), stdout);
        return kExitOk;
    }
    return it->run(words);
}

}  // namespace slm::cli
