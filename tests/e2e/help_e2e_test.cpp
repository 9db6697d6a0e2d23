// The programs' --version and --help, as a user or a packaging script runs them: without a
// display, printing on standard output and succeeding.
#include "e2e/process.h"

#include "slm_version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

TEST(ProgramHelp, VersionAndHelpNeedNoDisplayAndSucceed)
{
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string outStart;
    } cases[] = {
        {"slmeter", {"--version"}, std::string("slmeter ") + SLM_VERSION + "\n"},
        {"slmeter-sim", {"--version"}, std::string("slmeter-sim ") + SLM_VERSION + "\n"},
        {"slmeter", {"--help"}, "usage:\n  slmeter [--port PATH | --demo]"},
        {"slmeter", {"help", "record"}, "usage: slmeter record (--port PATH|--demo)"},
        {"slmeter-sim", {"--help"}, "usage: slmeter-sim [options]\n"},
    };
    // Children inherit the environment: take the display away from them, and give it back after.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = ::getenv(name))
            saved.emplace_back(name, value);
        ::unsetenv(name);
    }
    for (const auto& c : cases) {
        Process p(binary(c.program), c.args);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(10s), 0) << c.program << " " << c.args.front();
        EXPECT_EQ(p.out().rfind(c.outStart, 0), 0u) << p.out();
        if (c.args.front() == "--version")
            EXPECT_EQ(p.out(), c.outStart);
        EXPECT_EQ(p.err(), "");
    }
    for (const auto& [name, value] : saved)
        ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace slm::test
