// Frame reception: a full logger memory and a long live stream, both in the 20-byte chunks
// the serial reader delivers.

#include "core/protocol/frame_receiver.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each chunk is fed whole, as one read from the port would arrive.
constexpr std::size_t kChunk = 20;
constexpr slm::WallSeconds kNow = 1'796'126'400;

// Header BB + size, then groups of 8-byte header + AC + 500 readings, then DD: 65,535 bytes.
Bytes fullLoggerDump()
{
    constexpr std::size_t kTotal = 65'535;
    Bytes s{0xBB, 0xFF, 0xFF};
    int reading = 0;
    // Stops one byte short of 65,535 to leave room for the closing 0xDD.
    while (s.size() < kTotal - 1) {
        const std::size_t room = kTotal - 1 - s.size();
        // A group needs 9 header bytes plus at least one 2-byte reading, so with fewer than 11
        // bytes left the rest is zero-filled, keeping the dump at exactly 65,535 bytes.
        if (room < 11) {
            s.insert(s.end(), room, 0x00);
            break;
        }
        s.insert(s.end(), {0xAA, 0x21, 0x12, 0x31, 0x31, 0x58, 0x00, 0x01, 0xAC});
        for (int i = 0; i < 500 && s.size() + 2 <= kTotal - 1; ++i, ++reading) {
            // Levels cycle through 300..999 as four packed BCD digits, e.g. 345 gives bytes 0x03
            // and 0x45.
            const int v = 300 + reading % 700;
            s.push_back(static_cast<std::uint8_t>((v / 1000) << 4 | (v / 100) % 10));
            s.push_back(static_cast<std::uint8_t>(((v / 10) % 10) << 4 | v % 10));
        }
    }
    // The closing byte brings the dump to exactly 65,535 bytes.
    s.push_back(0xDD);
    return s;
}

Bytes liveStream(int frames)
{
    Bytes s;
    for (int i = 0; i < frames; ++i) {
        const int v = 400 + i % 500;
        // Every frame is 20 bytes, so the stream is 200,000 bytes and each chunk holds exactly one
        // frame; byte 12 packs i mod 60 as two BCD digits (i = 75 gives 0x15).
        const Bytes f{0xA5, 0x0D, static_cast<std::uint8_t>((v / 1000) << 4 | (v / 100) % 10),
                      static_cast<std::uint8_t>(((v / 10) % 10) << 4 | v % 10), 0x00, 0x00, 0x00, 0x1B, 0xA5, 0x06,
                      0x21, 0x30, static_cast<std::uint8_t>(i % 60 / 10 << 4 | i % 10), 0xA5, 0x02, 0xA5, 0x0B, 0xA5, 0x40, 0x00};
        s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

void useUtc()
{
    // Local-time conversions in the process then use UTC, whatever the machine's own zone.
    setenv("TZ", "UTC0", 1);
    tzset();
}

void BM_LoggerDumpIn20ByteChunks(benchmark::State& state)
{
    useUtc();
    const Bytes stream = fullLoggerDump();
    std::size_t samples = 0;
    for (auto _ : state) {
        // A fresh receiver per iteration, so no state is carried between passes.
        slm::FrameReceiver rx(kNow);
        rx.startDownload();
        for (std::size_t at = 0; at < stream.size(); at += kChunk) {
            // 65,535 = 3,276 × 20 + 15, so the last chunk is 15 bytes.
            const std::size_t len = std::min(kChunk, stream.size() - at);
            for (const slm::ReceiveEvent& e : rx.feed(std::span(stream).subspan(at, len), kNow))
                if (const auto* d = std::get_if<slm::DumpDecoded>(&e))
                    samples = d->samples.size();
        }
        // Still in download mode means the closing byte was never seen.
        if (rx.downloadMode())
            state.SkipWithError("the dump did not complete");
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_LoggerDumpIn20ByteChunks)->Unit(benchmark::kMillisecond);

void BM_LiveStream10000FramesIn20ByteChunks(benchmark::State& state)
{
    useUtc();
    const Bytes stream = liveStream(10'000);
    std::size_t readings = 0;
    for (auto _ : state) {
        slm::FrameReceiver rx(kNow);
        readings = 0;
        for (std::size_t at = 0; at < stream.size(); at += kChunk)
            readings += rx.feed(std::span(stream).subspan(at, kChunk), kNow).size();
        benchmark::DoNotOptimize(rx.reading().level);
    }
    if (readings != 10'000)
        state.SkipWithError("not every frame was decoded");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_LiveStream10000FramesIn20ByteChunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
