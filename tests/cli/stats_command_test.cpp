/*
 * Tests the stats command end to end by running runStats on argument words through
 * test::runCaptured and checking its exit code, stdout and stderr. writeDayFile writes a day of
 * one-minute samples and keeps the same levels in memory, so each JSON figure can be compared with
 * the independent reference computations. Other tests use fixture files to check mixed weightings,
 * a missing rate, the readable table, file errors (kExitFile) and usage errors (kExitUsage). For
 * every error, stdout must stay empty.
 */
#include "cli/command_test_support.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "core/acoustics/acoustics_reference.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace slm::cli {
namespace {

using test::fixture;
using test::Outcome;
using test::referenceLeq;
using test::referencePercentile;

// The levels of a day, night and evening, written the way the program writes a data file.
struct DayFile {
    // all holds every level in file order; day, evening and night split them at 07–19, 19–23 and
    // the rest; hours holds 24 buckets indexed by hour of day.
    std::vector<double> all, day, evening, night;
    std::vector<std::vector<double>> hours = std::vector<std::vector<double>>(24);
};

// One sample a minute from 12:00:00 on 7 December to 11:59:00 on 8 December.
DayFile writeDayFile(const std::string& path)
{
    DayFile d;
    std::ofstream f(path, std::ios::binary);
    f << "TQ710 Sound Level Meter SamplingRate:60.0;\r\n";
    // t counts seconds from midnight of 7 December. For example, m = 0 gives t = 43200 (12:00 on
    // the 7th), and m = 720 gives t = 86400 (00:00 on the 8th).
    for (int m = 0; m < 1440; ++m) {
        const int t = (12 * 60 + m) * 60;
        const int hour = t / 3600 % 24;
        // The base level of each period is raised by (m % 17) / 4, from 0 to 4 dB in steps of
        // 0.25. So the night minimum is 44.0 and the overall maximum is 66.0, first reached at m =
        // 16.
        const double level = (hour >= 7 && hour < 19 ? 62.0 : hour >= 19 && hour < 23 ? 55.0 : 44.0) + (m % 17) / 4.0;
        char line[64];
        // t / 86400 moves times past midnight to 8 December, while the hour comes from t / 3600 %
        // 24.
        std::snprintf(line, sizeof line, "%02d-12-2026,%02d:%02d:%02d, %5.2f, dBA\r\n", 7 + t / 86400, hour, t / 60 % 60,
                      t % 60, level);
        f << line;
        d.all.push_back(level);
        (hour >= 7 && hour < 19 ? d.day : hour >= 19 && hour < 23 ? d.evening : d.night).push_back(level);
        d.hours[static_cast<std::size_t>(hour)].push_back(level);
    }
    return d;
}

// A parse failure is recorded as a non-fatal expectation that includes the text, and the test
// continues with the empty object that QJsonDocument::object() returns.
QJsonObject parseObject(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return doc.object();
}

QStringList sortedKeys(const QJsonObject& o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Takes its argument by value so that kKeys plus extra keys can be compared with the output
// regardless of order.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// These 22 keys appear in every JSON result. threshold, timeAbove and percentAbove are added only
// with --threshold, and intervals only with --interval.
const QStringList kKeys = {"count", "unit",  "rate", "duration", "start",    "end",     "max",    "maxTime",
                           "min",   "minTime", "average", "leq", "sel",      "l5",      "l10",    "l50",
                           "l90",   "l95",   "lday", "levening", "lnight",   "lden"};

class StatsCommand : public test::CommandTest {
protected:
    StatsCommand() : CommandTest("in.txt") {}
    static Outcome stats(const std::vector<std::string>& words) { return test::runCaptured(runStats, words); }
};

TEST_F(StatsCommand, JsonOfADayHasExactlyTheKeysAndTheFiguresUnrounded)
{
    const DayFile d = writeDayFile(m_out);
    const Outcome o = stats({m_out, "--json", "--threshold", "60", "--interval", "3600"});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    EXPECT_EQ(o.err, "");
    ASSERT_EQ(o.out.back(), '\n');
    // The JSON must be a single line: its first newline is also its last character.
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << "one line";
    const QJsonObject j = parseObject(o.out);
    EXPECT_EQ(sortedKeys(j), sorted(kKeys + QStringList{"threshold", "timeAbove", "percentAbove", "intervals"}));

    // A missing or non-numeric key reads as NaN, so an equality check fails instead of passing on
    // a default 0.
    auto number = [&](const char* key) { return j.value(key).toDouble(std::nan("")); };
    EXPECT_EQ(number("count"), 1440);
    EXPECT_EQ(j.value("unit").toString(), "dBA");
    EXPECT_EQ(number("rate"), 60.0);
    // 1440 samples at 60 s each give 86400 s. The end time is the last sample's stamp, 11:59:00,
    // not start plus duration.
    EXPECT_EQ(number("duration"), 86400.0);
    EXPECT_EQ(j.value("start").toString(), "07-12-2026,12:00:00");
    EXPECT_EQ(j.value("end").toString(), "08-12-2026,11:59:00");
    // The highest level, 62 + 16/4 = 66.0, first comes at minute 16 (12:16:00).
    EXPECT_EQ(number("max"), 66.0);
    EXPECT_EQ(j.value("maxTime").toString(), "07-12-2026,12:16:00");
    EXPECT_EQ(number("min"), 44.0);
    double sum = 0;
    for (double l : d.all)
        sum += l;
    EXPECT_NEAR(number("average"), sum / 1440, 1e-12);

    const double leq = referenceLeq(d.all);
    EXPECT_NEAR(number("leq"), leq, 1e-9);
    // SEL adds 10·log10 of the duration to the Leq: 10·log10(86400) ≈ 49.37 dB.
    EXPECT_NEAR(number("sel"), leq + 10 * std::log10(86400.0), 1e-9);
    const struct {
        const char* key;
        int n;
    } percentiles[] = {{"l5", 5}, {"l10", 10}, {"l50", 50}, {"l90", 90}, {"l95", 95}};
    for (const auto& p : percentiles)
        EXPECT_NEAR(number(p.key), referencePercentile(d.all, p.n), 1e-9) << p.key;
    const double lday = referenceLeq(d.day), levening = referenceLeq(d.evening), lnight = referenceLeq(d.night);
    EXPECT_NEAR(number("lday"), lday, 1e-9);
    EXPECT_NEAR(number("levening"), levening, 1e-9);
    EXPECT_NEAR(number("lnight"), lnight, 1e-9);
    // Lden weights 12 day hours as they are, 4 evening hours with +5 dB and 8 night hours with +10
    // dB, then averages the energy over 24 hours.
    EXPECT_NEAR(number("lden"),
                10 * std::log10((12 * std::pow(10, lday / 10) + 4 * std::pow(10, (levening + 5) / 10)
                                 + 8 * std::pow(10, (lnight + 10) / 10)) / 24),
                1e-9);
    // Only levels strictly above 60 count, and each counted sample adds one 60 s sampling period
    // to timeAbove.
    long above = 0;
    for (double l : d.all)
        above += l > 60.0;
    EXPECT_EQ(number("threshold"), 60.0);
    EXPECT_EQ(number("timeAbove"), above * 60.0);
    EXPECT_NEAR(number("percentAbove"), 100.0 * above / 1440, 1e-12);

    const QJsonArray rows = j.value("intervals").toArray();
    ASSERT_EQ(rows.size(), 24);
    for (int i = 0; i < 24; ++i) {
        const QJsonObject r = rows[i].toObject();
        // Rows follow the file's time order, starting at hour 12. Rows 0–11 fall on the 7th, and
        // rows 12–23 wrap to hours 0–11 on the 8th.
        const int hour = (12 + i) % 24;
        const std::vector<double>& levels = d.hours[static_cast<std::size_t>(hour)];
        SCOPED_TRACE(hour);
        EXPECT_EQ(sortedKeys(r), sorted({"start", "count", "leq", "max", "min", "l10", "l90"}));
        char start[32];
        std::snprintf(start, sizeof start, "%02d-12-2026,%02d:00:00", i < 12 ? 7 : 8, hour);
        EXPECT_EQ(r.value("start").toString().toStdString(), start);
        // Each one-hour row holds exactly the 60 one-minute samples of that hour.
        EXPECT_EQ(r.value("count").toInt(), 60);
        EXPECT_NEAR(r.value("leq").toDouble(), referenceLeq(levels), 1e-9);
        EXPECT_EQ(r.value("max").toDouble(), *std::max_element(levels.begin(), levels.end()));
        EXPECT_EQ(r.value("min").toDouble(), *std::min_element(levels.begin(), levels.end()));
        EXPECT_NEAR(r.value("l10").toDouble(), referencePercentile(levels, 10), 1e-9);
        EXPECT_NEAR(r.value("l90").toDouble(), referencePercentile(levels, 90), 1e-9);
    }
}

TEST_F(StatsCommand, MixedWeightingsAndAMissingRateGiveNulls)
{
    // 62.40 dBA, 88.50 dBA, 9.50 dBC every 0.5 s.
    const Outcome mixed = stats({fixture("data_file_good.txt"), "--json", "--threshold", "50"});
    ASSERT_EQ(mixed.exitCode, kExitOk) << mixed.err;
    const QJsonObject j = parseObject(mixed.out);
    // Without --interval, the intervals key is absent.
    EXPECT_EQ(sortedKeys(j), sorted(kKeys + QStringList{"threshold", "timeAbove", "percentAbove"}));
    EXPECT_EQ(j.value("unit").toString(), "mixed");
    EXPECT_EQ(j.value("max").toDouble(), 88.5);
    EXPECT_EQ(j.value("min").toDouble(), 9.5);
    EXPECT_NEAR(j.value("average").toDouble(), (62.4 + 88.5 + 9.5) / 3, 1e-12);
    EXPECT_EQ(j.value("duration").toDouble(), 1.5);
    // With more than one weighting, only count, the extremes, the average and the duration remain;
    // every energy or distribution figure is null.
    for (const char* key : {"leq", "sel", "l5", "l10", "l50", "l90", "l95", "lday", "levening", "lnight", "lden",
                            "timeAbove", "percentAbove"})
        EXPECT_TRUE(j.value(key).isNull()) << key;

    // The header has an empty rate, which gives rate 0 and duration 0. The single dBC sample at
    // 14:05:09 still gives leq and lday, but sel and lden are null.
    std::ofstream(m_out, std::ios::binary) << "TQ710 Sound Level Meter SamplingRate:;\r\n08-12-2026,14:05:09, 62.40, dBC\r\n";
    const Outcome noRate = stats({m_out, "--json"});
    ASSERT_EQ(noRate.exitCode, kExitOk) << noRate.err;
    const QJsonObject r = parseObject(noRate.out);
    EXPECT_EQ(sortedKeys(r), sorted(kKeys));
    EXPECT_EQ(r.value("unit").toString(), "dBC");
    // The default of -1 makes a missing or null rate fail instead of reading as 0.
    EXPECT_EQ(r.value("rate").toDouble(-1), 0.0);
    EXPECT_EQ(r.value("leq").toDouble(), 62.4);
    EXPECT_TRUE(r.value("sel").isNull());
    EXPECT_EQ(r.value("lday").toDouble(), 62.4);
    EXPECT_TRUE(r.value("lden").isNull());
}

TEST_F(StatsCommand, ReadableTableNamesEachFigure)
{
    writeDayFile(m_out);
    const Outcome o = stats({m_out, "--interval", "21600", "--threshold", "60"});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    // An interval of 21600 s splits the day into four six-hour rows of 360 samples each, from
    // 12:00 on the 7th to 06:00 on the 8th.
    for (const char* text : {"Samples       1440 (dBA), one every 60 s, 86400 s in all\n", "Start         07-12-2026,12:00:00\n",
                             "Maximum       66.0 dBA at 07-12-2026,12:16:00\n", "\nLAeq          ", "\nSEL           ",
                             "\nL90           ", "\nLden          ", "\nAbove 60.0    ",
                             "start                count   leq    max    min    l10    l90\n",
                             "\n07-12-2026,12:00:00  360     ", "\n08-12-2026,06:00:00  360     "})
        EXPECT_NE(o.out.find(text), std::string::npos) << text << "\n" << o.out;

    const Outcome mixed = stats({fixture("data_file_good.txt")});
    ASSERT_EQ(mixed.exitCode, kExitOk) << mixed.err;
    EXPECT_NE(mixed.out.find("mix A and C weighting"), std::string::npos) << mixed.out;
    // For mixed weightings the table labels the figure Leq and prints "-" for it.
    EXPECT_NE(mixed.out.find("\nLeq           -\n"), std::string::npos) << mixed.out;
}

TEST_F(StatsCommand, FileProblemsExitWithFourAndPrintNothing)
{
    // The path is built in the test directory, where no such file is created.
    const std::string missing = (m_dir / "missing.txt").string();
    const struct {
        std::string input;
        std::string message;
    } cases[] = {
        {fixture("data_file_wrong_header.txt"), fixture("data_file_wrong_header.txt") + ": Data Format is wrong!"},
        {fixture("data_file_bad_line.txt"),
         fixture("data_file_bad_line.txt") + ": Line 4: \"08-12-2026,25:05:11\" is not a valid time"},
        {fixture("data_file_header_only.txt"), fixture("data_file_header_only.txt") + ": the file holds no samples"},
        {missing, "Cannot read " + missing + ": No such file or directory."},
    };
    for (const auto& c : cases) {
        // Each file problem is run both as a table and as JSON; the exit code, empty stdout and
        // message must be the same in both modes.
        for (const bool json : {false, true}) {
            const Outcome o = stats(json ? std::vector<std::string>{c.input, "--json"} : std::vector<std::string>{c.input});
            SCOPED_TRACE(c.message);
            EXPECT_EQ(o.exitCode, kExitFile);
            EXPECT_EQ(o.out, "");
            // Every message is prefixed with the command name "slmeter stats: ".
            EXPECT_NE(o.err.find("slmeter stats: " + c.message), std::string::npos) << o.err;
        }
    }
}

TEST_F(StatsCommand, UsageErrorsExitWithTwo)
{
    const std::string in = fixture("data_file_good.txt");
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "no input file"},
        {{in, in}, "more than one input file"},
        {{in, "--interval", "7"}, "--interval needs a whole number of seconds that divides a day"},
        {{in, "--interval", "0"}, "--interval needs"},
        {{in, "--interval", "86401"}, "--interval needs"},
        {{in, "--interval", "1.5"}, "--interval needs"},
        {{in, "--interval", "-60"}, "--interval needs"},
        {{in, "--threshold", "loud"}, "--threshold needs a level in dB"},
        {{in, "--threshold", "inf"}, "--threshold needs a level in dB"},
        {{in, "--threshold"}, "option --threshold needs a value"},
        {{in, "--csv"}, "unknown option --csv"},
    };
    for (const auto& c : cases) {
        const Outcome o = stats(c.words);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(o.exitCode, kExitUsage);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(std::string("slmeter stats: ") + c.message), std::string::npos) << o.err;
        // Every usage error also prints the command's usage line.
        EXPECT_NE(o.err.find("slmeter stats    IN.txt [--threshold DB] [--interval SECONDS] [--json]"), std::string::npos);
    }
}

}  // namespace
}  // namespace slm::cli
