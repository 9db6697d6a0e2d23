// Writing and reading a full real-time table (40,000 samples) as a text data file, and
// exporting it as a spreadsheet.
#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <sys/resource.h>

namespace {

constexpr int kSamples = 40000;

slm::SampleTable fullTable()
{
    slm::SampleTable t;
    t.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "%.2d-12-2026,%.2d:%.2d:%.2d", 1 + i / 86400, (i / 3600) % 24, (i / 60) % 60,
                      i % 60);
        t.append(slm::Sample{30.0 + (i * 37 % 900) / 10.0, time, i % 3 ? "dBA" : "dBC", 0, 0.5});
    }
    return t;
}

void BM_FormatDataFile(benchmark::State& state)
{
    const slm::SampleTable t = fullTable();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = slm::formatDataFile(t.samples());
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FormatDataFile)->Unit(benchmark::kMillisecond);

void BM_ParseDataFile(benchmark::State& state)
{
    const std::string file = slm::formatDataFile(fullTable().samples());
    for (auto _ : state) {
        const slm::DataFileReadResult r = slm::parseDataFile(file);
        if (!r.ok() || r.samples.size() != static_cast<std::size_t>(kSamples))
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(r.samples.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size()) * state.iterations());
}
BENCHMARK(BM_ParseDataFile)->Unit(benchmark::kMillisecond);

// Inputs just under the 32 MB read limit: 30 MB of sample lines (about 900,000 samples), and
// one line whose time field runs on for 30 MB after its seconds (refused at its first bad
// character). Both must read in time linear in the size; peak_rss_mb is the process's peak
// resident memory after the runs (the file itself is 30 MB of it).
void BM_ParseDataFile30MB(benchmark::State& state)
{
    constexpr std::size_t kSize = 30u * 1024u * 1024u;
    const bool longTimeField = state.range(0) == 1;
    std::string file = slm::formatDataFile({});
    if (longTimeField) {
        file += "08-12-2026,14:05:09";
        file.append(kSize, '9');
        file += ", 62.40, dBA\r\n";
    } else {
        const std::string lines = slm::formatDataFile(fullTable().samples()).substr(file.size());
        while (file.size() + lines.size() <= kSize)
            file += lines;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        const slm::DataFileReadResult r = slm::parseDataFile(file);
        if (r.ok() == longTimeField)
            state.SkipWithError(longTimeField ? "the long time field was read" : "the file did not read");
        samples = r.samples.size();
        benchmark::DoNotOptimize(samples);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size()) * state.iterations());
    state.counters["file_mb"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ParseDataFile30MB)->Arg(0)->Arg(1)->ArgNames({"long_time_field"})->Unit(benchmark::kMillisecond);

void BM_FormatSpreadsheet(benchmark::State& state)
{
    const slm::SampleTable t = fullTable();
    const slm::SampleStatistics stats = slm::statisticsOf(t);
    for (auto _ : state) {
        const std::string file = slm::formatSpreadsheet(t.samples(), stats, slm::SpreadsheetVariant::Monitoring);
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_FormatSpreadsheet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
