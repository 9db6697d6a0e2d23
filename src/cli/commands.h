#pragma once

#include <string>
#include <vector>

namespace slm::cli {

// Each subcommand takes the words after its name and returns the exit code.
int runPorts(const std::vector<std::string>& words);
int runMonitor(const std::vector<std::string>& words);
int runRecord(const std::vector<std::string>& words);
int runDownload(const std::vector<std::string>& words);
int runConvert(const std::vector<std::string>& words);
int runReport(const std::vector<std::string>& words);
int runStats(const std::vector<std::string>& words);

// Prints "slmeter <command>: <message>" and the usage text to stderr; returns kExitUsage.
int usageError(const std::string& command, const std::string& message);

}  // namespace slm::cli
