// Acoustic figures: every figure of a full real-time table (40,000 samples), the per-sample
// cost of the live accumulator, and the work of `slmeter stats` on a data file just under the
// input size limit (950,000 lines, 31 MB).
//
//   bench_core_acoustics --write-stats-input=FILE   writes that data file and exits, for timing
//                                                   the whole command: slmeter stats FILE --json
#include "core/acoustics/acoustic_accumulator.h"
#include "core/acoustics/acoustic_figures.h"
#include "core/acoustics/day_evening_night.h"
#include "core/acoustics/interval_levels.h"
#include "core/files/data_file.h"
#include "core/samples/group_list.h"
#include "core/samples/sample_table.h"
#include "io/file_io.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kRunSamples = 40000;
constexpr int kFileLines = 950000;

// Samples every 0.1 s from 22:00:00 on 1 December (a run crossing midnight and all three
// day-evening-night periods only in the file). onGrid: meter levels (0.1 dB); otherwise
// levels with hundredths, as a file written by hand may hold.
std::vector<slm::Sample> samples(int count, bool onGrid)
{
    std::vector<slm::Sample> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int t = 22 * 3600 + i / 10;
        char time[32];
        std::snprintf(time, sizeof time, "%.2d-12-2026,%.2d:%.2d:%.2d", 1 + t / 86400, t / 3600 % 24, t / 60 % 60, t % 60);
        const int tenths = 350 + (i * 37 % 600) + (i / 5000 % 7) * 11;
        const double level = onGrid ? tenths / 10.0 : tenths / 10.0 + (i % 9) / 100.0;
        out.push_back(slm::Sample{level, time, "dBA", 0, 0.1});
    }
    return out;
}

void everyFigure(benchmark::State& state, const std::vector<slm::Sample>& s)
{
    for (auto _ : state) {
        const slm::AcousticFigures f = slm::acousticFigures(s, 70.0);
        const slm::DayEveningNight den = slm::dayEveningNight(s);
        const std::vector<slm::IntervalLevel> rows = slm::intervalLevels(s, 60);
        benchmark::DoNotOptimize(f.leq);
        benchmark::DoNotOptimize(den.lnight);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.size()));
}

// leq, SEL, L5…L95 and the time above 70 dB, the day-evening-night levels and the minute
// interval levels of a full real-time run.
void BM_AllFiguresOfARun(benchmark::State& state)
{
    everyFigure(state, samples(kRunSamples, state.range(0) != 0));
}
BENCHMARK(BM_AllFiguresOfARun)->ArgName("onGrid")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Each part alone, on meter levels.
void BM_FiguresOnly(benchmark::State& state)
{
    const auto s = samples(kRunSamples, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(slm::acousticFigures(s, 70.0).leq);
}
BENCHMARK(BM_FiguresOnly)->Unit(benchmark::kMillisecond);

void BM_DayEveningNightOnly(benchmark::State& state)
{
    const auto s = samples(kRunSamples, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(slm::dayEveningNight(s).lden);
}
BENCHMARK(BM_DayEveningNightOnly)->Unit(benchmark::kMillisecond);

void BM_MinuteIntervalsOnly(benchmark::State& state)
{
    const auto s = samples(kRunSamples, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(slm::intervalLevels(s, 60).size());
}
BENCHMARK(BM_MinuteIntervalsOnly)->Unit(benchmark::kMillisecond);

// The live run: one add() per sample, the whole 40,000-sample run per iteration.
void BM_LiveAdd(benchmark::State& state)
{
    const auto s = samples(kRunSamples, true);
    slm::AcousticAccumulator live;
    for (auto _ : state) {
        live.clear();
        for (const slm::Sample& x : s)
            live.add(x);
        benchmark::DoNotOptimize(live.count());
    }
    state.SetItemsProcessed(state.iterations() * kRunSamples);
}
BENCHMARK(BM_LiveAdd)->Unit(benchmark::kMicrosecond);

// What the window does per sample: add it, then read every figure of the run so far, with
// the run already holding `range` samples.
void BM_LiveAddAndRead(benchmark::State& state)
{
    const auto s = samples(kRunSamples, true);
    slm::AcousticAccumulator live;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        live.add(s[static_cast<std::size_t>(i)]);
    std::size_t next = 0;
    for (auto _ : state) {
        live.add(s[next]);
        next = (next + 1) % s.size();
        benchmark::DoNotOptimize(live.figures(70.0).leq);
    }
}
BENCHMARK(BM_LiveAddAndRead)->ArgName("held")->Arg(100)->Arg(39999)->Unit(benchmark::kMicrosecond);

// The figures alone, of the file's samples already in memory.
void BM_FiguresOfTheLargestFile(benchmark::State& state)
{
    const auto s = samples(kFileLines, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(slm::acousticFigures(s, 70.0).leq);
        benchmark::DoNotOptimize(slm::dayEveningNight(s).lden);
        benchmark::DoNotOptimize(slm::intervalLevels(s, 60).size());
    }
    state.SetItemsProcessed(state.iterations() * kFileLines);
}
BENCHMARK(BM_FiguresOfTheLargestFile)->Unit(benchmark::kMillisecond);

std::string statsInput()
{
    return slm::formatDataFile(samples(kFileLines, true));
}

// The work of `slmeter stats FILE --interval 60` after start-up: read and parse the file,
// select its one group (statistics), every acoustic figure and the minute rows.
void BM_StatsOfTheLargestFile(benchmark::State& state)
{
    char path[] = "/tmp/slm-bench-stats-XXXXXX";
    const int fd = ::mkstemp(path);
    ::close(fd);
    const std::string bytes = statsInput();
    if (bytes.size() >= slm::kMaxReadBytes)
        state.SkipWithError("the file is above the input limit");
    if (!slm::writeFileAtomically(path, bytes).ok())
        state.SkipWithError("cannot write the input file");
    for (auto _ : state) {
        const slm::FileReadResult read = slm::readFile(path);
        const slm::DataFileReadResult parsed = slm::parseDataFile(read.bytes);
        const slm::ShownGroup group = slm::selectGroup(parsed.samples, 0);
        const auto s = group.samples.samples();
        const slm::AcousticFigures f = slm::acousticFigures(s, 70.0);
        const slm::DayEveningNight den = slm::dayEveningNight(s);
        const std::vector<slm::IntervalLevel> rows = slm::intervalLevels(s, 60);
        if (s.size() != static_cast<std::size_t>(kFileLines) || !f.leq || !den.lden)
            state.SkipWithError("the file did not read back whole");
        benchmark::DoNotOptimize(rows.data());
    }
    ::unlink(path);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["lines"] = kFileLines + 1;
}
BENCHMARK(BM_StatsOfTheLargestFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view kWrite = "--write-stats-input=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kWrite.size()) == kWrite) {
            const std::string path(arg.substr(kWrite.size()));
            const slm::FileWriteResult written = slm::writeFileAtomically(path, statsInput());
            if (!written.ok()) {
                std::fprintf(stderr, "%s\n", written.error.c_str());
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
