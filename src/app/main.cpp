// slmeter: the desktop program, or one of its headless subcommands when the first
// argument names one (see "slmeter --help").
#include "cli/cli.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && slm::cli::isSubcommand(argv[1]))
        return slm::cli::run(argc, argv);
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(slm::cli::usageText(), stdout);
        return 0;
    }
    std::fputs("slmeter: the desktop window is not built yet; the headless subcommands are:\n", stderr);
    std::fputs(slm::cli::usageText(), stderr);
    return 0;
}
