// slmeter-docgen PROGRAM (man|completion) OUT: writes the manual page or the bash completion
// of slmeter or slmeter-sim, rendered from the help texts the programs print themselves.
// A build tool; not installed.
#include "cli/cli.h"
#include "docgen/bash_completion.h"
#include "docgen/man_page.h"
#include "sim/simulator_arguments.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: slmeter-docgen (slmeter|slmeter-sim) (man|completion) OUT\n", stderr);
        return 2;
    }
    const std::string program = argv[1];
    const std::string kind = argv[2];
    const slm::ProgramHelp* help = program == "slmeter" ? &slm::cli::programHelp()
                                 : program == "slmeter-sim" ? &slm::simulatorHelp()
                                                            : nullptr;
    if (!help || (kind != "man" && kind != "completion")) {
        std::fprintf(stderr, "slmeter-docgen: unknown program or kind: %s %s\n", argv[1], argv[2]);
        return 2;
    }
    const std::string text = kind == "man" ? slm::docgen::formatManPage(*help) : slm::docgen::formatBashCompletion(*help);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "slmeter-docgen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
