// slmeter: the desktop program, or one of its headless subcommands when the first
// argument names one (see "slmeter --help").
#include "cli/cli.h"
#include "gui/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(slm::formatProgramHelp(slm::cli::programHelp()).c_str(), stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(slm::formatVersion(slm::cli::programHelp()).c_str(), stdout);
        return 0;
    }
    // A first word that is not an option names a subcommand (or is a mistake).
    if (argc >= 2 && argv[1][0] != '-')
        return slm::cli::run(argc, argv);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("slmeter: no display to show the window on; the headless subcommands work without one:\n", stderr);
        std::fputs(slm::cli::usageText().c_str(), stderr);
        return 2;
    }
    return slm::runApplication(argc, argv);
}
