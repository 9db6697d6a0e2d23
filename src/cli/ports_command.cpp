#include "cli/commands.h"

#include "cli/exit_codes.h"

#include <cstdio>

namespace slm::cli {

// Not built yet.
int runPorts(const std::vector<std::string>&)
{
    std::fprintf(stderr, "slmeter ports: not available in this build yet\n");
    return kExitUsage;
}

}  // namespace slm::cli
