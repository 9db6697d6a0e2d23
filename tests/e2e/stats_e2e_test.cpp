// The real slmeter binary's stats command on a data file.
#include "e2e/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

// Finds the first "key": in the JSON and parses the number right after it; an absent key gives
// NaN, so the checks below fail instead of passing on a zero.
double numberAfter(const std::string& json, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const auto at = json.find(tag);
    return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + tag.size(), nullptr);
}

TEST(StatsEndToEnd, ADayOfSamplesAndTheErrors)
{
    TempDir dir;
    const std::string in = dir.file("day.txt");
    {
        // One sample a minute from 12:00 to 11:59 the next day: 60 dB by day, 55 in the evening,
        // 45 at night.
        std::ofstream f(in, std::ios::binary);
        f << "TQ710 Sound Level Meter SamplingRate:60.0;\r\n";
        for (int m = 0; m < 1440; ++m) {
            // t counts seconds from midnight of the first day: m = 0 gives 43200 (12:00 on the
            // 7th), and m = 720 gives 86400, which rolls the date to the 8th at 00:00.
            const int t = (12 * 60 + m) * 60, hour = t / 3600 % 24;
            char line[64];
            std::snprintf(line, sizeof line, "%02d-12-2026,%02d:%02d:00, %5.2f, dBA\r\n", 7 + t / 86400, hour, t / 60 % 60,
                          hour >= 7 && hour < 19 ? 60.0 : hour >= 19 && hour < 23 ? 55.0 : 45.0);
            f << line;
        }
    }
    // --interval 3600 gives the hourly rows counted below, and --threshold 50 drives timeAbove.
    const Finished json = slmeter({"stats", in, "--json", "--interval", "3600", "--threshold", "50"});
    ASSERT_EQ(json.exit, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
    // rfind with position 0 is a prefix test: the object must start with exactly these fields, in
    // this order.
    EXPECT_EQ(json.out.rfind("{\"count\":1440,\"unit\":\"dBA\",\"rate\":60,\"duration\":86400,"
                             "\"start\":\"07-12-2026,12:00:00\",\"end\":\"08-12-2026,11:59:00\",\"max\":60,",
                             0),
              0u)
        << json.out;
    // (12·10^6 + 4·10^5.5 + 8·10^5.5) / 24 = 18,529,822.13 / 24, and 10·log10 of that.
    EXPECT_NEAR(numberAfter(json.out, "lden"), 58.876600087, 1e-8);
    // Sorted, samples 1–480 are 45 dB, 481–720 are 55 and 721–1440 are 60, so the middle pair is
    // 55 and 60.
    EXPECT_EQ(numberAfter(json.out, "l50"), 57.5);  // halfway between the 720th and 721st of 1440
    // Only the 55 and 60 dB samples exceed 50 (240 + 720 = 960), and each one stands for 60 s.
    EXPECT_EQ(numberAfter(json.out, "timeAbove"), 960 * 60.0);
    std::size_t rows = 0;
    // Each interval row is an object opening with "start", so 86400 s in 3600 s intervals makes
    // 24.
    for (auto at = json.out.find("{\"start\":"); at != std::string::npos; at = json.out.find("{\"start\":", at + 1))
        ++rows;
    EXPECT_EQ(rows, 24u);

    const Finished table = slmeter({"stats", in});
    ASSERT_EQ(table.exit, 0) << table.err;
    // The table output rounds the same Lden, 58.8766, to one decimal.
    EXPECT_NE(table.out.find("\nLden          58.9 dB\n"), std::string::npos) << table.out;

    const Finished badInterval = slmeter({"stats", in, "--interval", "7"});
    // A rejected option gives exit code 2 and nothing on standard output.
    EXPECT_EQ(badInterval.exit, 2);
    EXPECT_EQ(badInterval.out, "");
    EXPECT_NE(badInterval.err.find("--interval needs a whole number of seconds"), std::string::npos) << badInterval.err;

    const Finished missing = slmeter({"stats", dir.file("none.txt"), "--json"});
    // An unreadable input file gives exit 4, which is kept apart from the option error's 2.
    EXPECT_EQ(missing.exit, 4);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Cannot read " + dir.file("none.txt")), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace slm::test
