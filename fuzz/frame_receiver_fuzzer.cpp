// Frame reception over arbitrary bytes in arbitrary chunks, with mode changes in between.
//
// Input: a sequence of segments, each one control byte followed by its chunk. Control bits 7..5
// choose an operation before the chunk (0 startDownload, 1 abortDownload, 2 setLinkDead,
// 3..7 none); bits 4..0 are the chunk length, except that 0xFF takes the rest of the input as
// one chunk. The same segments are then replayed with every chunk fed one byte at a time: the
// events (progress aside) and the final state must match, and the buffer must stay in bounds.

#include "core/protocol/frame_receiver.h"

#include "core/common/local_time.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <variant>
#include <vector>

namespace {

using slm::FrameReceiver;
using slm::ReceiveEvent;
using slm::ReceiveEvents;

struct Segment {
    std::uint8_t op;
    std::span<const std::uint8_t> chunk;
};

void check(bool ok, const char* what, int line)
{
    if (!ok) {
        std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, line, what);
        std::abort();
    }
}

#define require(ok) check((ok), #ok, __LINE__)

void checkEvent(const ReceiveEvent& e)
{
    if (const auto* live = std::get_if<slm::LiveReadingUpdated>(&e)) {
        require(live->reading.level >= 0.0 && live->reading.level <= 999.9);
        require(!live->reading.hold);
    } else if (const auto* dump = std::get_if<slm::DumpDecoded>(&e)) {
        for (const slm::Sample& s : dump->samples) {
            require(s.value >= 0.0 && s.value <= 999.9);
            require(s.unit == "dBA" || s.unit == "dBC");
            require(s.group >= 0 && slm::parseTimeFields(s.timeText).has_value());
        }
    }
}

struct Run {
    ReceiveEvents events;
    FrameReceiver rx{0};
};

void play(Run& run, const std::vector<Segment>& segments, bool byteByByte)
{
    slm::WallSeconds now = 1'700'000'000;
    for (const Segment& seg : segments) {
        switch (seg.op >> 5) {
        case 0:
            run.rx.startDownload();
            break;
        case 1:
            run.rx.abortDownload();
            break;
        case 2:
            run.rx.setLinkDead();
            break;
        default:
            break;
        }
        const std::size_t step = byteByByte ? 1 : std::max<std::size_t>(seg.chunk.size(), 1);
        std::size_t at = 0;
        do {
            const std::size_t len = std::min(step, seg.chunk.size() - at);
            for (ReceiveEvent& e : run.rx.feed(seg.chunk.subspan(at, len), now)) {
                checkEvent(e);
                if (!std::holds_alternative<slm::DownloadProgress>(e))
                    run.events.push_back(std::move(e));
            }
            require(run.rx.bufferedBytes() <= run.rx.bufferLimit());
            require(run.rx.linkAlive());
            at += len;
        } while (at < seg.chunk.size());
        ++now;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<Segment> segments;
    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t ctl = data[pos++];
        std::size_t len = ctl == 0xFF ? size - pos : std::min<std::size_t>(ctl & 0x1F, size - pos);
        segments.push_back(Segment{ctl, std::span<const std::uint8_t>(data + pos, len)});
        pos += len;
    }

    Run whole, bytes;
    play(whole, segments, false);
    play(bytes, segments, true);
    require(whole.events == bytes.events);
    require(whole.rx.reading() == bytes.rx.reading());
    require(whole.rx.rxByteCount() == bytes.rx.rxByteCount());
    require(whole.rx.downloadMode() == bytes.rx.downloadMode());
    require(whole.rx.headerSeen() == bytes.rx.headerSeen());
    require(whole.rx.expectedBytes() == bytes.rx.expectedBytes());
    require(whole.rx.discardedBytes() == bytes.rx.discardedBytes());
    require(whole.rx.overflowBytes() == bytes.rx.overflowBytes());
    require(whole.rx.loggerGroup() == bytes.rx.loggerGroup());
    return 0;
}
