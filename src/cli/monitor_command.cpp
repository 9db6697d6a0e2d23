/*
 * Implements slmeter monitor, which prints the meter's live readings until interrupted, until N
 * were printed, or until the meter fails. After checking its options, it opens a CliMeter and
 * connects the driver's reading and hold-notice signals to one printer. The printer writes a JSON
 * object or a readable line per event. The loop ends through QCoreApplication::exit with kExitOk
 * or kExitMeter, and that code is what runMonitor returns.
 */
#include "cli/cli_meter.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/qt_app.h"
#include "cli/standard_output.h"

#include "core/common/json_text.h"
#include "core/protocol/live_reading.h"

#include <cstdio>
#include <string>

namespace slm::cli {

namespace {

const char* jsonBool(bool b)
{
    return b ? "true" : "false";
}

std::string jsonLine(const LiveReading& r)
{
    char level[32];
    // One decimal, as a bare JSON number.
    std::snprintf(level, sizeof level, "%.1f", r.level);
    std::string line = "{\"stamp\":" + jsonString(r.stamp) + ",\"level\":" + level + ",\"unit\":" + jsonString(r.unit())
                     + ",\"rangeCode\":" + std::to_string(r.rangeCode) + ",\"fast\":" + jsonBool(r.fast)
                     + ",\"maxHold\":" + jsonBool(r.maxHold) + ",\"minHold\":" + jsonBool(r.minHold)
                     + ",\"recording\":" + jsonBool(r.recording) + ",\"hold\":" + jsonBool(r.hold)
                     + ",\"over\":" + jsonBool(r.over) + ",\"under\":" + jsonBool(r.under) + ",\"tag0B\":" + jsonBool(r.tag0B)
                     + ",\"tag0C\":" + jsonBool(r.tag0C) + "}";
    return line;
}

std::string rangeText(int rangeCode)
{
    switch (rangeCode) {
    // Codes 1 to 4 have names; any other code shows as "range --".
    case 1: return "30-80 dB";
    case 2: return "50-100 dB";
    case 3: return "80-130 dB";
    case 4: return "AUTO 30-130 dB";
    default: return "range --";
    }
}

std::string readableLine(const LiveReading& r)
{
    char level[32];
    // Width 5 keeps the columns aligned: 7.3 prints as "  7.3" and 105.2 as "105.2".
    std::snprintf(level, sizeof level, "%5.1f", r.level);
    std::string line = (r.stamp.empty() ? std::string("--") : r.stamp) + "  " + level + " " + r.unit() + "  "
                     + (r.fast ? "FAST" : "SLOW") + "  " + rangeText(r.rangeCode);
    // Indicators are listed in this fixed order, each only when on; tag0B and tag0C appear only in
    // the JSON form.
    const struct {
        bool on;
        const char* text;
    } flags[] = {{r.maxHold, "MAX"}, {r.minHold, "MIN"}, {r.recording, "REC"}, {r.hold, "HOLD"}, {r.over, "OVER"}, {r.under, "UNDER"}};
    for (const auto& f : flags)
        if (f.on)
            line += std::string("  ") + f.text;
    return line;
}

}  // namespace

const CommandHelp& monitorHelp()
{
    static const CommandHelp help{
        .name = "monitor",
        .synopsis = "(--port PATH|--demo) [--count N] [--json]",
        .summary = "print the meter's live readings",
        .description =
            "Prints one line per live reading of the meter: its clock, the level with its weighting, "
            "FAST or SLOW, the range and the indicators that are on (MAX, MIN, REC, HOLD, OVER, UNDER); "
            "and HOLD for each hold notice. It runs until interrupted, "
            "or until N readings were printed. It fails when the meter sends nothing for 2 seconds or "
            "the link is lost.",
        .options = CliMeter::withSourceOptions({
            {.name = "--count", .value = "N", .text = "stop after N readings"},
            {.name = "--json",
             .text = "one JSON object per line instead, with the keys stamp, level, unit, rangeCode, fast, "
                     "maxHold, minHold, recording, hold, over, under, tag0B and tag0C"},
        }),
    };
    return help;
}

int runMonitor(const std::vector<std::string>& words)
{
    std::string error;
    const auto args = Arguments::parse(words, monitorHelp(), &error);
    if (!args)
        return usageError("monitor", error);
    if (!args->positional().empty())
        return usageError("monitor", "unexpected argument " + args->positional().front());
    if (const std::string problem = CliMeter::checkSource(*args); !problem.empty())
        return usageError("monitor", problem);
    // A count of 0 means no limit.
    long count = 0;
    if (const auto c = args->value("--count")) {
        const auto n = parseCount(*c);
        if (!n || *n < 1)
            return usageError("monitor", "--count needs a whole number of at least 1");
        count = *n;
    }
    const bool json = args->has("--json");

    auto app = makeCoreApplication();
    CliMeter meter("monitor");
    if (!meter.open(*args))
        return kExitMeter;

    long readings = 0;
    bool ended = false;
    // A line that could not be printed (the reader went away, as `| head -1` does) ends the
    // command as an interrupt does.
    const auto printLine = [&ended](const std::string& line) {
        // After the first failed write nothing more is written, so one closed pipe ends the
        // command once.
        if (!ended && !writeStandardOutput(line + '\n')) {
            ended = true;
            QCoreApplication::exit(kExitOk);
        }
        return !ended;
    };
    MeterDriver& driver = meter.driver();
    // Each line shows the reading as it was at its own event, also when one chunk carried
    // several frames and notices.
    QObject::connect(&driver, &MeterDriver::readingChanged, app.get(), [&](const LiveReading& r) {
        if (ended || (count > 0 && readings >= count))
            return;  // more readings of a chunk already taken, before the loop ends
        // Only readings that were printed count toward N; the loop exits when the count is
        // reached.
        if (printLine(json ? jsonLine(r) : readableLine(r)) && count > 0 && ++readings >= count)
            QCoreApplication::exit(kExitOk);
    });
    QObject::connect(&driver, &MeterDriver::holdNoticeReceived, app.get(), [&](const LiveReading& r) {
        // Hold notices never count toward N, but none is printed once N readings were.
        if (count > 0 && readings >= count)
            return;
        printLine(json ? jsonLine(r) : std::string("HOLD"));
    });
    // A failure prints its message and ends with kExitMeter; an interrupt ends with kExitOk.
    QObject::connect(&meter, &CliMeter::failed, app.get(), [&](const QString& message) {
        meter.say(message);
        QCoreApplication::exit(kExitMeter);
    });
    QObject::connect(&meter, &CliMeter::interrupted, app.get(), [] { QCoreApplication::exit(kExitOk); });
    // Returns the code given to QCoreApplication::exit by whichever handler ended the loop.
    return QCoreApplication::exec();
}

}  // namespace slm::cli
