/*
 * Checks parseSimulatorArguments, which turns command-line words into SimulatorArguments or into
 * an empty result with a message in error. SimulatorArguments holds the SimulatorOptions for the
 * meter, the times of scheduled hold, silence and hang-up, and the verbose, help and version
 * flags. The tests cover the defaults, each option reaching its field, and agreement with the
 * option list from simulatorHelp.
 */
#include "sim/simulator_arguments.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

// Shortens the calls; passing error is optional.
std::optional<SimulatorArguments> parse(const std::vector<std::string>& words, std::string* error = nullptr)
{
    return parseSimulatorArguments(words, error);
}

TEST(SimulatorArguments, DefaultsAreTheMetersPowerOnState)
{
    const auto a = parse({});
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->options.framesPerSecond, 10.0);
    // Without --level, the level profile is not constant.
    EXPECT_FALSE(a->options.profile.isConstant());
    EXPECT_TRUE(a->options.answersDownloads);
    EXPECT_EQ(a->options.loggerGroups.size(), demoLoggerGroups().size());
    EXPECT_EQ(a->options.requestsBeforeAnswer, 1);
    EXPECT_FALSE(a->options.randomChunks || a->options.garbage);
    // A negative hangUpAtSeconds is the default when no hang-up is given.
    EXPECT_LT(a->hangUpAtSeconds, 0);
}

TEST(SimulatorArguments, EveryOptionReachesItsField)
{
    const auto a = parse({"--rate", "2.5", "--level", "63.2", "--seed", "9", "--weighting", "C", "--range", "2",
                          "--slow", "--clock-offset", "-3600", "--logger", "empty", "--requests", "3", "--chunks",
                          "--chunk-gap", "150", "--garbage", "--noise-only", "--hold-every", "4", "--silence-at", "1",
                          "--silence-for", "3", "--hang-up-at", "9", "--display-tags", "off", "--verbose"});
    ASSERT_TRUE(a);
    const SimulatorOptions& o = a->options;
    EXPECT_DOUBLE_EQ(o.framesPerSecond, 2.5);
    EXPECT_TRUE(o.profile.isConstant());
    EXPECT_DOUBLE_EQ(o.profile.levelAt(5.0), 63.2);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_FALSE(o.indicators.weightingA);
    EXPECT_EQ(o.indicators.rangeCode, 2);
    EXPECT_FALSE(o.indicators.fast);
    EXPECT_EQ(o.clockOffsetSeconds, -3600);
    // --logger empty keeps answering downloads but with no groups, unlike --logger none.
    EXPECT_TRUE(o.loggerGroups.empty());
    EXPECT_TRUE(o.answersDownloads);
    EXPECT_EQ(o.requestsBeforeAnswer, 3);
    EXPECT_TRUE(o.randomChunks);
    EXPECT_EQ(o.chunkGapMs, 150);
    EXPECT_TRUE(o.garbage);
    EXPECT_TRUE(o.noiseOnly);
    EXPECT_EQ(o.displayTags, LiveFrameWriter::DisplayTags::None);
    EXPECT_DOUBLE_EQ(a->holdEverySeconds, 4);
    EXPECT_DOUBLE_EQ(a->silenceAtSeconds, 1);
    EXPECT_DOUBLE_EQ(a->silenceForSeconds, 3);
    EXPECT_DOUBLE_EQ(a->hangUpAtSeconds, 9);
    EXPECT_TRUE(a->verbose);
}

TEST(SimulatorArguments, LoggerNoneNeverAnswersAndWaveTakesItsSeed)
{
    // --logger none turns answers off instead of emptying the groups, and --wave takes its base
    // level and the given seed.
    const auto a = parse({"--logger", "none", "--wave", "70", "--seed", "5"});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->options.answersDownloads);
    EXPECT_FALSE(a->options.profile.isConstant());
    EXPECT_DOUBLE_EQ(a->options.profile.base(), 70.0);
    EXPECT_EQ(a->options.profile.seed(), 5u);
}

// The help and the parser are written apart: every option the help lists must parse, with
// each of its choices, so neither the manual page nor the completion offers what is refused.
TEST(SimulatorArguments, AcceptsEveryOptionItsHelpLists)
{
    const auto& options = simulatorHelp().main.options;
    for (const OptionHelp& o : options) {
        std::vector<std::string> values{""};
        if (o.completion == Completion::Choices) {
            values.clear();
            for (std::size_t at = 0; at < o.choices.size();) {
                // The choices are one string split at single spaces: "A C" gives "A" and "C". The
                // last piece ends at the end of the string, and at then moves past it, which ends
                // the loop.
                const std::size_t space = std::min(o.choices.find(' ', at), o.choices.size());
                values.push_back(o.choices.substr(at, space - at));
                at = space + 1;
            }
        } else if (!o.value.empty()) {
            // Options with a free value get "1", which every such option must accept; flags get no
            // value word.
            values = {"1"};
        }
        for (const std::string& value : values) {
            std::vector<std::string> words{o.name};
            if (!o.value.empty())
                words.push_back(value);
            // --silence-at and --silence-for are refused on their own, so each is tried together
            // with the other.
            if (o.name == "--silence-at")
                words.insert(words.end(), {"--silence-for", "1"});
            if (o.name == "--silence-for")
                words.insert(words.end(), {"--silence-at", "1"});
            std::string error;
            EXPECT_TRUE(parse(words, &error)) << o.name << " " << value << ": " << error;
        }
    }
    // Both flags still parse to a result, not an error, with the matching flag set.
    EXPECT_TRUE(parse({"--version"})->version);
    EXPECT_TRUE(parse({"--help"})->help);
}

struct BadCase {
    std::vector<std::string> words;
    const char* message;
};

class SimulatorArgumentsRefuse : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimulatorArgumentsRefuse, NamesTheProblem)
{
    std::string error;
    EXPECT_FALSE(parse(GetParam().words, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Each expected message must appear in the error text, so a change to the parser's wording shows
// up here.
INSTANTIATE_TEST_SUITE_P(Words, SimulatorArgumentsRefuse,
                         ::testing::Values(BadCase{{"--rate"}, "--rate needs a number"},
                                           BadCase{{"--rate", "0"}, "between 0.1 and 100"},
                                           BadCase{{"--rate", "10x"}, "--rate needs a number"},
                                           BadCase{{"--range", "5"}, "1, 2, 3 or 4"},
                                           BadCase{{"--requests", "0"}, "between 1 and 1000"},
                                           BadCase{{"--logger", "full"}, "demo, empty, none or damaged"},
                                           BadCase{{"--weighting", "Z"}, "A or C"},
                                           BadCase{{"--silence-at", "2"}, "go together"},
                                           BadCase{{"--hold-every", "-1"}, "must not be negative"},
                                           BadCase{{"--bogus"}, "unknown option --bogus"}));

}  // namespace
}  // namespace slm
