/*
 * Builds the text that stats prints for one group of samples. statsReport gathers the acoustic
 * figures, the day-evening-night levels and the optional interval levels into a FileFigures, then
 * hands it to jsonReport or readableReport. readStatsOptions parses the options before that.
 * JsonObject assembles flat JSON text field by field, and the small formatters show undefined
 * figures as "-" in the table.
 */
#include "cli/stats_report.h"

#include "core/acoustics/acoustic_figures.h"
#include "core/acoustics/day_evening_night.h"
#include "core/acoustics/interval_levels.h"
#include "core/acoustics/weighting_tracker.h"
#include "core/common/json_text.h"
#include "core/samples/number_text.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace slm::cli {

namespace {

// Everything `stats` prints about one file.
struct FileFigures {
    // Borrowed from statsReport's caller and used only while the report is being built.
    const ShownGroup* group = nullptr;
    AcousticFigures acoustic;
    DayEveningNight den;
    // Set means --interval was given; intervals may still be empty.
    std::optional<long> intervalSeconds;
    std::vector<IntervalLevel> intervals;
};

// Builds one JSON object as text. Keys are written without escaping, so they must be plain
// literals. close() leaves the text unchanged and can be called again.
class JsonObject {
public:
    void number(const char* key, std::optional<double> v) { field(key, jsonNumber(v)); }
    void count(const char* key, long v) { field(key, std::to_string(v)); }
    void text(const char* key, const std::string& v) { field(key, jsonString(v)); }
    void raw(const char* key, const std::string& json) { field(key, json); }
    std::string close() { return m_text + "}"; }

private:
    void field(const char* key, const std::string& json)
    {
        // A size above 1 means a field already follows the opening brace, so a comma goes first:
        // "{" becomes "{\"a\":1" and then "{\"a\":1,\"b\":2".
        m_text += m_text.size() > 1 ? ",\"" : "\"";
        m_text += key;
        m_text += "\":";
        m_text += json;
    }
    std::string m_text = "{";
};

// front() and back() need a group with samples, as statsReport requires.
std::string jsonReport(const FileFigures& f)
{
    const SampleTable& samples = f.group->samples;
    const SampleStatistics& st = f.group->stats;
    const AcousticFigures& a = f.acoustic;
    JsonObject o;
    o.count("count", a.count);
    o.text("unit", a.unit);
    o.number("rate", a.rate);
    o.number("duration", a.duration);
    o.text("start", samples.front().timeText);
    o.text("end", samples.back().timeText);
    o.number("max", st.maxValue);
    o.text("maxTime", st.maxTime);
    o.number("min", st.minValue);
    o.text("minTime", st.minTime);
    o.number("average", st.average);
    o.number("leq", a.leq);
    o.number("sel", a.sel);
    o.number("l5", a.percentiles.l5);
    o.number("l10", a.percentiles.l10);
    o.number("l50", a.percentiles.l50);
    o.number("l90", a.percentiles.l90);
    o.number("l95", a.percentiles.l95);
    o.number("lday", f.den.lday);
    o.number("levening", f.den.levening);
    o.number("lnight", f.den.lnight);
    o.number("lden", f.den.lden);
    // The three threshold keys appear only when a threshold was given; timeAbove and percentAbove
    // can still be undefined.
    if (a.threshold) {
        o.number("threshold", a.threshold);
        o.number("timeAbove", a.timeAbove);
        o.number("percentAbove", a.percentAbove);
    }
    // "intervals" appears whenever --interval was given, as [] when no sample had a valid time.
    if (f.intervalSeconds) {
        std::string rows = "[";
        for (const IntervalLevel& r : f.intervals) {
            JsonObject row;
            row.text("start", r.start);
            row.count("count", r.count);
            row.number("leq", r.leq);
            row.number("max", r.max);
            row.number("min", r.min);
            row.number("l10", r.l10);
            row.number("l90", r.l90);
            // The same rule as JsonObject::field: a size above 1 means a row is already in the
            // array.
            if (rows.size() > 1)
                rows += ',';
            rows += row.close();
        }
        o.raw("intervals", rows + "]");
    }
    return o.close() + "\n";
}

// Levels with one decimal; "-" where a figure is undefined.
std::string level(std::optional<double> v)
{
    return v ? formatFixed(*v, 1) : std::string("-");
}

// Seconds with one decimal, or none for a whole number.
// A level and its unit; "-" alone where the figure is undefined.
std::string decibels(std::optional<double> v, const std::string& unit = "dB")
{
    return v ? formatFixed(*v, 1) + " " + unit : std::string("-");
}

std::string seconds(double v)
{
    // For example, 1.0 gives "1 s" and 0.25 gives "0.3 s" or "0.2 s", as formatFixed rounds it.
    return formatFixed(v, v == std::floor(v) ? 0 : 1) + " s";
}

// Text longer than width is kept whole, so that row's later columns shift right.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string readableReport(const std::string& in, const FileFigures& f)
{
    const SampleTable& samples = f.group->samples;
    const SampleStatistics& st = f.group->stats;
    const AcousticFigures& a = f.acoustic;
    // With mixed weightings, the level statistics read plain "dB".
    const std::string unit = a.unit == kMixedUnit ? std::string("dB") : a.unit;
    std::string out;
    auto line = [&](const std::string& label, const std::string& value) { out += padded(label, 14) + value + "\n"; };
    line("File", in);
    // The duration part is left out when count·rate is not finite.
    line("Samples", std::to_string(a.count) + " (" + a.unit + "), one every " + seconds(a.rate)
                        + (a.duration ? ", " + seconds(*a.duration) + " in all" : std::string()));
    line("Start", samples.front().timeText);
    line("End", samples.back().timeText);
    line("Maximum", decibels(st.maxValue, unit) + " at " + st.maxTime);
    line("Minimum", decibels(st.minValue, unit) + " at " + st.minTime);
    line("Average", decibels(st.average, unit) + " (arithmetic mean of the levels)");
    if (a.unit == kMixedUnit)
        out += "The samples mix A and C weighting: the acoustic figures below are undefined.\n";
    // These lines use the default "dB". leqName gives "Leq" for the mixed unit, and every figure
    // then reads "-".
    line(leqName(a.unit), decibels(a.leq));
    line("SEL", decibels(a.sel));
    line("L5", decibels(a.percentiles.l5) + " (exceeded 5 % of the time)");
    line("L10", decibels(a.percentiles.l10));
    line("L50", decibels(a.percentiles.l50));
    line("L90", decibels(a.percentiles.l90));
    line("L95", decibels(a.percentiles.l95));
    line("Lday", decibels(f.den.lday) + " (07:00-19:00)");
    line("Levening", decibels(f.den.levening) + " (19:00-23:00)");
    line("Lnight", decibels(f.den.lnight) + " (23:00-07:00)");
    line("Lden", decibels(f.den.lden));
    if (a.threshold) {
        line("Above " + formatFixed(*a.threshold, 1),
             (a.timeAbove ? seconds(*a.timeAbove) : std::string("-")) + ", "
                 + (a.percentAbove ? formatFixed(*a.percentAbove, 1) : std::string("-")) + " % of the samples");
    }
    if (f.intervalSeconds) {
        out += "\nIntervals of " + seconds(static_cast<double>(*f.intervalSeconds)) + "\n";
        // Header widths match the row widths below, so the columns line up while each value fits
        // its width.
        out += padded("start", 21) + padded("count", 8) + padded("leq", 7) + padded("max", 7) + padded("min", 7)
             + padded("l10", 7) + "l90\n";
        for (const IntervalLevel& r : f.intervals)
            out += padded(r.start, 21) + padded(std::to_string(r.count), 8) + padded(level(r.leq), 7) + padded(level(r.max), 7)
                 + padded(level(r.min), 7) + padded(level(r.l10), 7) + level(r.l90) + "\n";
    }
    return out;
}

}  // namespace

// problem is written only on failure.
std::optional<StatsOptions> readStatsOptions(const Arguments& args, std::string& problem)
{
    StatsOptions options;
    options.json = args.has("--json");
    if (const auto text = args.value("--threshold")) {
        options.threshold = parseNumber(*text);
        if (!options.threshold) {
            problem = "--threshold needs a level in dB, such as 70 or 65.5";
            return std::nullopt;
        }
    }
    if (const auto text = args.value("--interval")) {
        const std::optional<long> length = parseCount(*text);
        // A parse failure and a length that isIntervalLength rejects get the same message; 300
        // passes (288 intervals a day), but 7 does not divide 86400.
        if (!length || !isIntervalLength(*length)) {
            problem = "--interval needs a whole number of seconds that divides a day (86400), such as 60, 300, 900 or 3600";
            return std::nullopt;
        }
        options.intervalSeconds = *length;
    }
    return options;
}

// Each figure set walks the samples separately, and the interval walk runs only with --interval.
// figures.group points at group, which is used only until the text is returned.
std::string statsReport(const std::string& name, const ShownGroup& group, const StatsOptions& options)
{
    const std::span<const Sample> samples = group.samples.samples();
    FileFigures figures;
    figures.group = &group;
    figures.acoustic = acousticFigures(samples, options.threshold);
    figures.den = dayEveningNight(samples);
    figures.intervalSeconds = options.intervalSeconds;
    if (options.intervalSeconds)
        figures.intervals = intervalLevels(samples, *options.intervalSeconds);
    return options.json ? jsonReport(figures) : readableReport(name, figures);
}

}  // namespace slm::cli
