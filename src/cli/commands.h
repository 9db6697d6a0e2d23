#pragma once

#include "core/common/command_help.h"

#include <string>
#include <vector>

namespace slm::cli {

// Each subcommand takes the words after its name and returns the exit code. Its help, beside
// it in its file, is the one source of its usage line, "help COMMAND", its options (the
// parser accepts exactly those), the manual page and the shell completion.
int runPorts(const std::vector<std::string>& words);
int runMonitor(const std::vector<std::string>& words);
int runRecord(const std::vector<std::string>& words);
int runDownload(const std::vector<std::string>& words);
int runConvert(const std::vector<std::string>& words);
int runReport(const std::vector<std::string>& words);
int runLog(const std::vector<std::string>& words);
int runQuery(const std::vector<std::string>& words);
int runStats(const std::vector<std::string>& words);

const CommandHelp& portsHelp();
const CommandHelp& monitorHelp();
const CommandHelp& recordHelp();
const CommandHelp& downloadHelp();
const CommandHelp& convertHelp();
const CommandHelp& reportHelp();
const CommandHelp& statsHelp();
const CommandHelp& logHelp();
const CommandHelp& queryHelp();

// Prints "slmeter <command>: <message>" and the usage text to stderr; returns kExitUsage.
int usageError(const std::string& command, const std::string& message);

}  // namespace slm::cli
