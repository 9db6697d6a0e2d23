/*
 * Checks FrameReceiver, which takes chunks of serial bytes, each with its wall time, and returns
 * the events that each chunk completes. In live mode it gathers fixed-size frames into the current
 * LiveReading and takes an FF byte as a hold notice. After startDownload() it waits for a header
 * that gives the expected byte count and reports progress per chunk. It decodes the dump when the
 * end byte arrives, then goes on in live mode within the same chunk. Counters for discarded,
 * overflowing and rejected bytes, and the buffer bound, are checked with the events. The
 * invariance suite requires the same outcome for every split of the same streams.
 */
#include "core/protocol/frame_receiver.h"

#include "core/protocol/meter_bytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <variant>

namespace slm {
namespace {

using test::Bytes;
using test::concat;
using test::liveFrame;

constexpr WallSeconds kNow = 1'796'126'400;  // 2026-12-01 12:00 UTC

template <typename T>
int countOf(const ReceiveEvents& events)
{
    // Counts events of one alternative, for streams whose full order is not compared.
    int n = 0;
    for (const ReceiveEvent& e : events)
        n += std::holds_alternative<T>(e) ? 1 : 0;
    return n;
}

// One letter per event, for comparing event order: L live reading, H hold notice,
// B download header, P progress, D dump decoded, E download over.
std::string kinds(const ReceiveEvents& events)
{
    std::string out;
    for (const ReceiveEvent& e : events)
        out += "LHBPDE"[e.index()];
    return out;
}

class FrameReceiverTest : public ::testing::Test {
protected:
    // The UTC0 time zone is set for each test because the expected stamp texts assume it.
    void SetUp() override { test::useTimeZone("UTC0"); }

    ReceiveEvents feed(const Bytes& chunk) { return rx.feed(chunk, kNow); }

    ReceiveEvents feedChunks(std::initializer_list<Bytes> chunks)
    {
        // Feeds the chunks in order and joins their events, moving each batch out.
        ReceiveEvents all;
        for (const Bytes& c : chunks) {
            ReceiveEvents e = feed(c);
            all.insert(all.end(), std::make_move_iterator(e.begin()), std::make_move_iterator(e.end()));
        }
        return all;
    }

    // The constructor argument becomes the initial last-receive time, as the link test checks.
    FrameReceiver rx{kNow - 10};
};

// --- live mode ---

TEST_F(FrameReceiverTest, FrameSplitOverChunksIsDecodedWhenItsLastByteArrives)
{
    const Bytes f = liveFrame(0x05, 0x23);
    EXPECT_TRUE(feed(Bytes(f.begin(), f.begin() + 7)).empty());
    EXPECT_TRUE(feed(Bytes(f.begin() + 7, f.begin() + 19)).empty());
    // With the frame still incomplete, the reading keeps its initial level 50.0.
    EXPECT_DOUBLE_EQ(rx.reading().level, 50.0);
    const ReceiveEvents e = feed(Bytes(f.begin() + 19, f.end()));
    ASSERT_EQ(kinds(e), "L");
    EXPECT_DOUBLE_EQ(std::get<LiveReadingUpdated>(e[0]).reading.level, 52.3);
    // A decoded frame leaves nothing buffered.
    EXPECT_EQ(rx.bufferedBytes(), 0u);
}

TEST_F(FrameReceiverTest, CompleteFrameIsDecodedAtOnceAlsoAfterGarbage)
{
    // A whole frame alone in a chunk, and one behind a stray byte, need no further chunk.
    EXPECT_EQ(kinds(feed(liveFrame(0x05, 0x23))), "L");
    EXPECT_EQ(kinds(feed(concat({{0x00}, liveFrame(0x12, 0x34)}))), "L");
    EXPECT_DOUBLE_EQ(rx.reading().level, 123.4);
    // The single stray byte before the frame is counted as discarded.
    EXPECT_EQ(rx.discardedBytes(), 1);
    // Two frames and a half in one chunk: two readings, the half waits.
    const Bytes third = liveFrame(0x07, 0x00);
    const ReceiveEvents e = feed(concat({liveFrame(0x06, 0x00), liveFrame(0x06, 0x50), Bytes(third.begin(), third.begin() + 10)}));
    ASSERT_EQ(kinds(e), "LL");
    EXPECT_DOUBLE_EQ(std::get<LiveReadingUpdated>(e[0]).reading.level, 60.0);
    EXPECT_DOUBLE_EQ(std::get<LiveReadingUpdated>(e[1]).reading.level, 65.0);
    // rxByteCount counts bytes since the last completed frame, here the 10 bytes of the half frame
    // still waiting.
    EXPECT_EQ(rx.rxByteCount(), 10);
    EXPECT_EQ(kinds(feed(Bytes(third.begin() + 10, third.end()))), "L");
    EXPECT_DOUBLE_EQ(rx.reading().level, 70.0);
}

// The reading an event carries.
LiveReading readingOf(const ReceiveEvent& e)
{
    // Both HoldNotice and LiveReadingUpdated carry a snapshot of the reading; any other
    // alternative makes std::get throw.
    if (const auto* h = std::get_if<HoldNotice>(&e))
        return h->reading;
    return std::get<LiveReadingUpdated>(e).reading;
}

TEST_F(FrameReceiverTest, HoldNotice)
{
    const Bytes f = liveFrame(0x05, 0x23);
    struct Case {
        const char* what;
        Bytes chunk;
        const char* events;
        bool hold;
        double level;
        // Each event's own reading (hold flag, level), in event order.
        std::vector<std::pair<bool, double>> atEvents;
    };
    // Each case uses a fresh receiver whose reading starts at level 50.0 with hold off. A notice
    // after a frame carries that frame's level. A frame after a notice clears hold, while the
    // notice event still shows hold on and the old level.
    const Case cases[] = {
        {"FF 00 alone", {0xFF, 0x00}, "H", true, 50.0, {{true, 50.0}}},
        {"0F F0 is not a notice", {0x0F, 0xF0}, "", false, 50.0, {}},
        {"notice after a frame: the frame is kept", concat({f, {0xFF}}), "LH", true, 52.3, {{false, 52.3}, {true, 52.3}}},
        {"frame after a notice clears hold", concat({{0xFF}, f}), "HL", false, 52.3, {{true, 50.0}, {false, 52.3}}},
        {"notice inside a frame: only FF is removed", concat({Bytes(f.begin(), f.begin() + 3), {0xFF}, Bytes(f.begin() + 3, f.end())}),
         "HL", false, 52.3, {{true, 50.0}, {false, 52.3}}},
    };
    for (const Case& c : cases) {
        // A fresh receiver per case, so hold and level never leak from one case into the next.
        FrameReceiver r(kNow);
        const ReceiveEvents events = r.feed(c.chunk, kNow);
        EXPECT_EQ(kinds(events), c.events) << c.what;
        EXPECT_EQ(r.reading().hold, c.hold) << c.what;
        EXPECT_DOUBLE_EQ(r.reading().level, c.level) << c.what;
        std::vector<std::pair<bool, double>> atEvents;
        for (const ReceiveEvent& e : events)
            atEvents.emplace_back(readingOf(e).hold, readingOf(e).level);
        EXPECT_EQ(atEvents, c.atEvents) << c.what;
    }
}

TEST_F(FrameReceiverTest, HoldIsClearedByTheNextDecodedFrameNotByItsFirstBytes)
{
    const Bytes f = liveFrame(0x05, 0x23);
    feed({0xFF, 0x00});
    // Hold set by the notice stays on while the next frame is still incomplete.
    feed(Bytes(f.begin(), f.begin() + 15));
    EXPECT_TRUE(rx.reading().hold);
    feed(Bytes(f.begin() + 15, f.end()));
    EXPECT_FALSE(rx.reading().hold);
}

TEST_F(FrameReceiverTest, StampTakesTheDateOfTheChunkThatCompletesTheFrame)
{
    // The date part of the stamp comes from the wall time of the chunk that completes the frame,
    // here one day after the chunk that began it.
    const Bytes f = liveFrame(0x05, 0x23, 0x1B, {0xA5, 0x06, 0x32, 0x05, 0x09});
    rx.feed(Bytes(f.begin(), f.begin() + 10), kNow);
    rx.feed(Bytes(f.begin() + 10, f.end()), kNow + 86400);
    EXPECT_EQ(rx.reading().stamp, "02-12-2026,12:05:09");
}

TEST_F(FrameReceiverTest, GarbageFloodStaysBounded)
{
    std::mt19937 gen(7);
    // Random bytes with no FF (so none is a notice); then a run of A5 A5 A5 ...
    Bytes flood(100'000);
    // No byte is FF, so none is taken as a hold notice and every byte goes through the frame
    // search.
    std::uniform_int_distribution<int> anyButFF(0, 0xFE);
    for (auto& b : flood)
        b = static_cast<std::uint8_t>(anyButFF(gen));
    for (std::size_t at = 0; at < flood.size(); at += 20) {
        feed(Bytes(flood.begin() + static_cast<long>(at), flood.begin() + static_cast<long>(std::min(at + 20, flood.size()))));
        // However much garbage arrives, the buffer stays within its bound and shorter than one
        // frame.
        ASSERT_LE(rx.bufferedBytes(), rx.bufferLimit());
        ASSERT_LT(rx.bufferedBytes(), LiveDecoder::kFrameSize);
    }
    feed(Bytes(5000, 0xA5));
    // A long run of A5 bytes leaves at most one byte buffered.
    EXPECT_LE(rx.bufferedBytes(), 1u);
    // A5 is kept as a possible frame start, so a frame right after the flood is found.
    EXPECT_EQ(kinds(feed(concat({Bytes(19, 0x00), liveFrame(0x05, 0x23)}))), "L");
    EXPECT_DOUBLE_EQ(rx.reading().level, 52.3);
    // Garbage is discarded, not counted as overflow.
    EXPECT_EQ(rx.overflowBytes(), 0);
}

TEST_F(FrameReceiverTest, FlagsAndCountersOfTheLink)
{
    EXPECT_FALSE(rx.linkAlive());
    EXPECT_EQ(rx.lastReceiveTime(), kNow - 10);
    rx.feed(Bytes{0x00, 0x01, 0x02}, kNow + 5);
    EXPECT_TRUE(rx.linkAlive());
    EXPECT_EQ(rx.lastReceiveTime(), kNow + 5);
    EXPECT_EQ(rx.rxByteCount(), 3);
    // setLinkDead clears the flag only until the next feed, and even an empty chunk sets it again.
    rx.setLinkDead();
    EXPECT_FALSE(rx.linkAlive());
    rx.feed(Bytes{}, kNow + 6);
    EXPECT_TRUE(rx.linkAlive());
}

TEST_F(FrameReceiverTest, LevelThatIsNotDecimalIsKeptAndCounted)
{
    feed(liveFrame(0x05, 0x23));
    feed(liveFrame(0x0A, 0x23, 0x1C));
    // The frame whose level bytes are not decimal leaves the previous level in place and counts
    // one rejection.
    EXPECT_DOUBLE_EQ(rx.reading().level, 52.3);
    EXPECT_FALSE(rx.reading().weightingA);
    EXPECT_EQ(rx.rejectedLevels(), 1);
}

// --- download mode ---

const Bytes kDump{0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01, 0xAC, 0x02, 0x35, 0x02, 0x36, 0xDD};

TEST_F(FrameReceiverTest, EmptyLoggerEndsTheDownloadAtOnce)
{
    // The stray byte before the header is discarded. A header announcing 2 bytes is an empty
    // logger, so header and DownloadOver come in the same chunk and live mode resumes.
    rx.startDownload();
    const ReceiveEvents e = feed({0x12, 0xBB, 0x00, 0x64});
    ASSERT_EQ(kinds(e), "BE");
    EXPECT_EQ(std::get<DownloadHeader>(e[0]).expectedBytes, 2);
    EXPECT_EQ(std::get<DownloadOver>(e[1]).reason, DownloadEnd::EmptyLogger);
    EXPECT_EQ(rx.expectedBytes(), 2);
    EXPECT_TRUE(rx.headerSeen());
    EXPECT_FALSE(rx.downloadMode());
    EXPECT_EQ(rx.discardedBytes(), 1);
}

TEST_F(FrameReceiverTest, HeaderSplitAcrossChunksThenProgressPerChunk)
{
    rx.startDownload();
    // Two header bytes are not yet a header: no event, and headerSeen stays false.
    EXPECT_TRUE(feed({0xBB, 0x00}).empty());
    EXPECT_FALSE(rx.headerSeen());
    ReceiveEvents e = feed({0xC8, 0xAA, 0x21, 0x12});
    ASSERT_EQ(kinds(e), "B");
    EXPECT_EQ(std::get<DownloadHeader>(e[0]).expectedBytes, 102);
    // The chunk that completes the header yields only the header event and no progress.
    EXPECT_EQ(rx.rxByteCount(), 3) << "counts only the bytes after the header";

    e = feed({0x08, 0x09, 0x05, 0x00, 0x01});
    ASSERT_EQ(kinds(e), "P");
    // Progress reports the bytes collected after the header against the expected count: 3 + 5 = 8,
    // then 11, then 14.
    EXPECT_EQ(std::get<DownloadProgress>(e[0]), (DownloadProgress{8, 102}));
    e = feed({0xAC, 0x02, 0x35});
    ASSERT_EQ(kinds(e), "P");
    EXPECT_EQ(std::get<DownloadProgress>(e[0]), (DownloadProgress{11, 102}));

    e = feed({0x02, 0x36, 0xDD});
    // The chunk with the end byte yields its progress, then the decoded dump, then DownloadOver,
    // and rxByteCount drops back to 0.
    ASSERT_EQ(kinds(e), "PDE");
    EXPECT_EQ(std::get<DownloadProgress>(e[0]), (DownloadProgress{14, 102}));
    const auto& dump = std::get<DumpDecoded>(e[1]);
    ASSERT_EQ(dump.samples.size(), 2u);
    EXPECT_EQ(dump.samples[1], (Sample{23.6, "08-12-2021,9:05:01", "dBA", 1, 1.0}));
    EXPECT_EQ(std::get<DownloadOver>(e[2]).reason, DownloadEnd::DumpComplete);
    EXPECT_FALSE(rx.downloadMode());
    EXPECT_EQ(rx.rxByteCount(), 0);
}

TEST_F(FrameReceiverTest, HeaderAndWholeDumpInOneChunkDecodeWithoutProgress)
{
    rx.startDownload();
    // When the whole dump arrives with the header, no progress event is produced.
    const ReceiveEvents e = feed(concat({{0xBB, 0x00, 0xC8}, kDump}));
    ASSERT_EQ(kinds(e), "BDE");
    EXPECT_EQ(std::get<DumpDecoded>(e[1]).samples.size(), 2u);
}

TEST_F(FrameReceiverTest, EndMarkerAndHoldNoticeOnlyAsWholeBytes)
{
    rx.startDownload();
    feed({0xBB, 0x00, 0xC8});
    // 0D D1 holds the text "dd"; FF is dump data in download mode.
    EXPECT_EQ(kinds(feed({0x0D, 0xD1, 0xFF})), "P");
    EXPECT_TRUE(rx.downloadMode());
    EXPECT_FALSE(rx.reading().hold);
    // The end byte alone finishes the dump.
    EXPECT_EQ(kinds(feed({0xDD})), "PDE");
}

TEST_F(FrameReceiverTest, BytesAfterTheDownloadAreLiveFramesAgain)
{
    // Runs once with a dump and once with an empty logger. In both runs, the bytes after the end
    // in the same chunk go to live mode, giving a reading and a hold notice. The trailing FF
    // leaves rxByteCount at 1.
    for (const Bytes& end : {kDump, Bytes{}}) {
        FrameReceiver r(kNow);
        r.startDownload();
        // The dump ends at its end byte, well before the 102 bytes announced.
        const Bytes header = end.empty() ? Bytes{0xBB, 0x00, 0x64} : Bytes{0xBB, 0x00, 0xC8};
        const ReceiveEvents e = r.feed(concat({header, end, liveFrame(0x05, 0x23), {0xFF}}), kNow);
        EXPECT_EQ(kinds(e), end.empty() ? "BELH" : "BDELH");
        EXPECT_DOUBLE_EQ(r.reading().level, 52.3);
        EXPECT_TRUE(r.reading().hold);
        EXPECT_EQ(r.rxByteCount(), 1);
    }
}

TEST_F(FrameReceiverTest, EachDownloadNumbersItsGroupsFromOne)
{
    // loggerGroup restarts with each download, so the second download's first group is again 1.
    for (int round = 0; round < 2; ++round) {
        rx.startDownload();
        const ReceiveEvents e = feed(concat({{0xBB, 0x00, 0xC8}, kDump}));
        ASSERT_EQ(kinds(e), "BDE");
        EXPECT_EQ(std::get<DumpDecoded>(e[1]).samples.front().group, 1) << "round " << round;
        EXPECT_EQ(rx.loggerGroup(), 1);
    }
}

TEST_F(FrameReceiverTest, AbortLeavesDownloadModeAndDropsTheCollectedBytes)
{
    rx.startDownload();
    feed({0xBB, 0x00, 0xC8, 0xAA, 0x21, 0x12});
    rx.abortDownload();
    EXPECT_FALSE(rx.downloadMode());
    EXPECT_EQ(rx.bufferedBytes(), 0u);
    // The three dump bytes collected so far are counted as discarded when the abort drops them.
    EXPECT_EQ(rx.discardedBytes(), 3);
    // The rest of the late dump is garbage to live mode: no samples, and frames still decode.
    EXPECT_EQ(kinds(feed(concat({Bytes(kDump.begin() + 3, kDump.end()), liveFrame(0x05, 0x23)}))), "L");
    rx.abortDownload();  // no effect in live mode
    // In live mode a lone A5 is buffered as a possible frame start and yields nothing.
    EXPECT_EQ(kinds(feed(Bytes{0xA5})), "");
    EXPECT_EQ(rx.bufferedBytes(), 1u);
}

TEST_F(FrameReceiverTest, StartingADownloadDropsAPartialLiveFrame)
{
    const Bytes f = liveFrame(0x05, 0x23);
    feed(Bytes(f.begin(), f.begin() + 12));
    rx.startDownload();
    // startDownload drops the 12 buffered frame bytes and resets the group to 0. The rest of that
    // frame, arriving after the empty-logger header, cannot complete it, so the level stays 50.0.
    EXPECT_EQ(rx.bufferedBytes(), 0u);
    EXPECT_EQ(rx.loggerGroup(), 0);
    EXPECT_EQ(kinds(feed(concat({{0xBB, 0x00, 0x64}, Bytes(f.begin() + 12, f.end())}))), "BE");
    EXPECT_DOUBLE_EQ(rx.reading().level, 50.0);
}

TEST_F(FrameReceiverTest, DumpBeyondItsBoundKeepsOnlyWholeGroups)
{
    rx.startDownload();
    feed({0xBB, 0x00, 0xC8});  // expectedBytes 102
    // The buffer bound is the expected count plus kDumpMargin.
    const std::size_t limit = 102 + FrameReceiver::kDumpMargin;
    ASSERT_EQ(rx.bufferLimit(), limit);
    // A first group with far more readings than announced (an odd number of bytes is lost, so
    // what is left of it is out of step), then a second group of two readings.
    Bytes body{0xAA, 0x21, 0x12, 0x08, 0x09, 0x05, 0x00, 0x01, 0xAC};
    while (body.size() < limit + 1000)
        body.insert(body.end(), {0x02, 0x35});
    // A second, complete group of two readings, followed by the end byte.
    body.insert(body.end(), {0xBB, 0x21, 0x12, 0x09, 0x10, 0x00, 0x00, 0x02, 0xAC, 0x04, 0x00, 0x04, 0x10, 0xDD});
    ReceiveEvents events;
    for (std::size_t at = 0; at < body.size(); at += 20) {
        ReceiveEvents e = feed(Bytes(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(std::min(at + 20, body.size()))));
        events.insert(events.end(), e.begin(), e.end());
        // The buffer never grows past the bound, however long the dump runs.
        ASSERT_LE(rx.bufferedBytes(), limit);
    }
    ASSERT_EQ(countOf<DumpDecoded>(events), 1);
    // The dump is the second-to-last event, just before DownloadOver.
    const auto& dump = std::get<DumpDecoded>(events[events.size() - 2]);
    const std::vector<Sample> expected{{40.0, "09-12-2021,10:00:00", "dBC", 1, 2.0}, {41.0, "09-12-2021,10:00:02", "dBC", 1, 2.0}};
    EXPECT_EQ(dump.samples, expected);
    // Overflowing bytes are dropped whole groups at a time. Only the second group decodes, and
    // droppedBytes is everything but its 14 bytes, matching overflowBytes.
    EXPECT_EQ(dump.droppedBytes, static_cast<long>(body.size()) - 14);
    EXPECT_EQ(rx.overflowBytes(), dump.droppedBytes);
    EXPECT_FALSE(rx.downloadMode());
}

// --- chunking invariance ---

// Everything a stream leaves behind that must not depend on its chunking.
struct Outcome {
    ReceiveEvents events;  // without DownloadProgress, which comes once per chunk
    LiveReading reading;
    long rxByteCount;
    bool downloadMode, headerSeen;
    int expectedBytes;
    long discarded, overflow, rejected;
    std::size_t buffered;

    // The defaulted comparison lets one ASSERT_EQ compare every field, the events included.
    bool operator==(const Outcome&) const = default;
};

Outcome run(const Bytes& stream, bool download, const std::vector<std::size_t>& cuts)
{
    FrameReceiver r(kNow);
    if (download)
        r.startDownload();
    Outcome out{};
    std::size_t from = 0;
    auto take = [&](std::size_t to) {
        for (ReceiveEvent& e : r.feed(std::span<const std::uint8_t>(stream.data() + from, to - from), kNow))
            if (!std::holds_alternative<DownloadProgress>(e))
                out.events.push_back(std::move(e));
        from = to;
    };
    for (std::size_t c : cuts)
        take(c);
    take(stream.size());
    out.reading = r.reading();
    out.rxByteCount = r.rxByteCount();
    out.downloadMode = r.downloadMode();
    out.headerSeen = r.headerSeen();
    out.expectedBytes = r.expectedBytes();
    out.discarded = r.discardedBytes();
    out.overflow = r.overflowBytes();
    out.rejected = r.rejectedLevels();
    out.buffered = r.bufferedBytes();
    return out;
}

struct StreamCase {
    const char* name;
    bool download;
    Bytes stream;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class ChunkingInvariance : public ::testing::TestWithParam<StreamCase> {
protected:
    void SetUp() override { test::useTimeZone("UTC0"); }
};

TEST_P(ChunkingInvariance, SameOutcomeHoweverTheStreamIsSplit)
{
    const StreamCase& c = GetParam();
    const Outcome whole = run(c.stream, c.download, {});
    ASSERT_FALSE(whole.events.empty());
    // Every single split point, then one byte per chunk, then 200 random splits with pieces of 1
    // to 25 bytes from a fixed seed, so a failure repeats.
    for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
        ASSERT_EQ(run(c.stream, c.download, {cut}), whole) << "split at " << cut;
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < c.stream.size(); ++i)
        everyByte.push_back(i);
    ASSERT_EQ(run(c.stream, c.download, everyByte), whole) << "one byte per chunk";
    std::mt19937 gen(42);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts;
        std::uniform_int_distribution<std::size_t> step(1, 25);
        for (std::size_t at = step(gen); at < c.stream.size(); at += step(gen))
            cuts.push_back(at);
        ASSERT_EQ(run(c.stream, c.download, cuts), whole) << "random split, round " << round;
    }
}

// Mixes garbage, stray A5 start bytes, a hold notice, the 0F F0 pair that is not a notice, and an
// unfinished tail, so splits land inside each kind of input.
const Bytes kLiveStream = concat({{0x00, 0x13, 0xA5}, liveFrame(0x05, 0x23, 0x1B, {0xA5, 0x06, 0x21, 0x30, 0x00, 0xA5, 0x02}),
                                  {0xFF, 0x00}, liveFrame(0x0A, 0x00, 0x1C, {0xA5, 0x0B}), {0xA5, 0xA5},
                                  liveFrame(0x12, 0x34, 0x1B, {0xA5, 0x04, 0xA5, 0x40}), {0x0F, 0xF0}, {0xA5, 0x0D, 0x01}});

// Garbage before the header, two dump groups holding readings that the dump skips, and the end
// byte. Live frames, a notice and a final lone A5 follow in the same stream.
const Bytes kDownloadStream =
    concat({{0x12, 0xA5, 0xBB, 0x00, 0xC8}, {0xAA, 0x21, 0x12, 0x31, 0x31, 0x59, 0x59, 0x01, 0xAC, 0x02, 0x35, 0x0A, 0x00, 0xFF, 0x02},
            {0xBB, 0x21, 0x01, 0x01, 0x09, 0x00, 0x00, 0x00, 0xAC, 0x10, 0x42, 0x0D, 0xD1, 0xDD},
            liveFrame(0x05, 0x23), {0xFF}, liveFrame(0x06, 0x00), {0xA5}});

// Stray bytes, an empty-logger header, then live bytes after it, ending in two bytes left
// buffered.
const Bytes kEmptyLoggerStream = concat({{0xA5, 0x0D, 0x12, 0xBB, 0x00, 0x64}, liveFrame(0x05, 0x23), {0xFF}, {0xA5, 0x0D}});

INSTANTIATE_TEST_SUITE_P(Streams, ChunkingInvariance,
                         ::testing::Values(StreamCase{"Live", false, kLiveStream}, StreamCase{"Download", true, kDownloadStream},
                                           StreamCase{"EmptyLogger", true, kEmptyLoggerStream}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameReceiverTest, InvarianceStreamsCarryWhatTheyAreMeantTo)
{
    // Guards the streams above against edits that would leave them trivial.
    EXPECT_EQ(kinds(run(kLiveStream, false, {}).events), "LHLL");
    const Outcome d = run(kDownloadStream, true, {});
    EXPECT_EQ(kinds(d.events), "BDELHL");
    const auto& dump = std::get<DumpDecoded>(d.events[1]);
    ASSERT_EQ(dump.samples.size(), 2u);
    EXPECT_EQ(dump.samples[0].timeText, "31-12-2021,23:59:59");
    EXPECT_EQ(dump.samples[1], (Sample{104.2, "01-01-2021,9:00:00", "dBC", 2, 0.0}));
    EXPECT_EQ(dump.skipped, (SkippedReadings{0, 3}));  // 0A 00, FF 02 and 0D D1
    // The empty-logger stream gives its header and end, then a reading and a hold notice.
    EXPECT_EQ(kinds(run(kEmptyLoggerStream, true, {}).events), "BELH");
}

}  // namespace
}  // namespace slm
