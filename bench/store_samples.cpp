// The logger's store: the cost of appending a sample, the bytes a sample takes on disk, and
// reading one day and thirty days of 1-second samples (86,400 and 2,592,000 rows) back.
// The store lives in a temporary folder on the disk /tmp is on (SLM_BENCH_DIR overrides).
#include "store/store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr slm::EpochMs kStartMs = 1796735109000;  // 2026-12-08 13:05:09 UTC
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kThirtyDays = 30 * kDay;

std::string benchFolder()
{
    const char* base = std::getenv("SLM_BENCH_DIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/slmeter-bench-XXXXXX";
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

slm::LevelRecord sampleAt(std::int64_t i)
{
    // A realistic spread of levels with one decimal, as the meter gives them.
    return slm::LevelRecord{0, "site-north", kStartMs + i * 1000, 3600, 40.0 + static_cast<double>(i * 37 % 600) / 10.0,
                            "dBA", 1.0};
}

// Thirty days of 1-second samples of one station, all acknowledged: made once, read by the
// query benchmarks.
class ThirtyDays {
public:
    static ThirtyDays& get()
    {
        static ThirtyDays instance;
        return instance;
    }
    const std::string& path() const { return m_path; }
    double bytesPerSample() const { return m_bytesPerSample; }

private:
    ThirtyDays() : m_dir(benchFolder()), m_path(m_dir + "/thirty-days.sqlite")
    {
        {
            auto store = slm::Store::openWriter(m_path).store;
            for (std::int64_t i = 0; i < kThirtyDays; ++i) {
                store->appendSample(sampleAt(i), slm::PublishState::Published);
                if (i % 10000 == 9999)
                    store->commit();
            }
        }
        std::uintmax_t bytes = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(m_path + suffix, ec);
            if (!ec)
                bytes += size;
        }
        m_bytesPerSample = static_cast<double>(bytes) / static_cast<double>(kThirtyDays);
    }
    ~ThirtyDays()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string m_dir;
    std::string m_path;
    double m_bytesPerSample = 0;
};

// Appending samples in the writer's open transaction, committed every `range(0)` samples
// (1: a commit with full sync per sample, as at a 1-second rate; 10: a 0.1-second rate).
void BM_AppendSample(benchmark::State& state)
{
    const std::string dir = benchFolder();
    const int perCommit = static_cast<int>(state.range(0));
    {
        auto store = slm::Store::openWriter(dir + "/append.sqlite").store;
        std::int64_t i = 0;
        for (auto _ : state) {
            store->appendSample(sampleAt(i), slm::PublishState::Waiting);
            if (++i % perCommit == 0 && !store->commit())
                state.SkipWithError(store->error().c_str());
        }
        state.counters["samples_per_commit"] = perCommit;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_AppendSample)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reads `range(0)` seconds of samples of the thirty days back, from the middle of the store
// (whole rows, as slmeter query does), and reports the bytes a sample takes on disk.
void BM_QuerySamples(benchmark::State& state)
{
    ThirtyDays& data = ThirtyDays::get();
    auto reader = slm::Store::openReader(data.path()).store;
    const std::int64_t seconds = state.range(0);
    const slm::EpochMs from = kStartMs + (kThirtyDays - seconds) / 2 * 1000;
    for (auto _ : state) {
        std::int64_t rows = 0;
        double sum = 0;
        reader->forEachSample("site-north", from, from + seconds * 1000, [&](const slm::LevelRecord& r) {
            ++rows;
            sum += r.level;
            return true;
        });
        if (rows != seconds)
            state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = static_cast<double>(seconds);
    state.counters["bytes_per_sample"] = data.bytesPerSample();
}
BENCHMARK(BM_QuerySamples)->Arg(kDay)->Arg(kThirtyDays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
