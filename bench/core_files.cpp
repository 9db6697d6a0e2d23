// Writing and reading a full real-time table (40,000 samples) as a text data file, and
// exporting it as a spreadsheet.
#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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
