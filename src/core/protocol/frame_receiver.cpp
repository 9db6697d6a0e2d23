/*
 * Splits the meter's byte stream into live frames, hold notices and the logger download. Any
 * partial frame, header or dump waits in m_rxBytes between calls, so chunk boundaries do not
 * change the result. feed updates the link state and then alternates consumeLive and
 * consumeDownload by mode, because a download can end, and live reading resume, in the middle of a
 * chunk. The dump is collected through appendDump, which trims it to bufferLimit, and is decoded
 * at the end byte. startDownload must be called before the request is sent, so the header search
 * starts from an empty buffer.
 */
#include "core/protocol/frame_receiver.h"

#include <algorithm>
#include <optional>

namespace slm {

FrameReceiver::FrameReceiver(WallSeconds createdAt) : m_lastReceiveTime(createdAt) {}

ReceiveEvents FrameReceiver::feed(std::span<const std::uint8_t> chunk, WallSeconds now)
{
    ReceiveEvents events;
    m_rxByteCount += static_cast<long>(chunk.size());
    m_lastReceiveTime = now;
    m_linkAlive = true;

    // Reported before the chunk is parsed, so the count already includes this chunk's bytes; a
    // chunk that also completes the dump gets this event ahead of DumpDecoded.
    if (m_downloadMode && m_headerSeen && !chunk.empty())
        events.push_back(DownloadProgress{m_rxByteCount, m_expectedBytes});

    std::size_t pos = 0;
    while (pos < chunk.size())
        pos = m_downloadMode ? consumeDownload(chunk, pos, events) : consumeLive(chunk, pos, now, events);
    return events;
}

std::size_t FrameReceiver::consumeLive(std::span<const std::uint8_t> chunk, std::size_t pos, WallSeconds now,
                                       ReceiveEvents& events)
{
    std::optional<LocalTime> today;
    for (; pos < chunk.size(); ++pos) {
        const std::uint8_t b = chunk[pos];
        if (b == kHoldNotice) {
            m_reading.hold = true;
            events.push_back(HoldNotice{m_reading});
            continue;
        }
        if (m_rxBytes.empty()) {
            if (b == LiveDecoder::kFrameStart)
                m_rxBytes.push_back(b);
            else
                ++m_discardedBytes;
            continue;
        }
        if (m_rxBytes.size() == 1 && b != LiveDecoder::kLevelTag) {
            // Not a frame start after all; a new A5 may begin one.
            ++m_discardedBytes;
            // A repeated A5 stays in the buffer as a new frame start, so only the earlier A5 is
            // counted; any other byte is counted too and the search starts over.
            if (b == LiveDecoder::kFrameStart)
                continue;
            ++m_discardedBytes;
            m_rxBytes.clear();
            continue;
        }
        m_rxBytes.push_back(b);
        if (m_rxBytes.size() < LiveDecoder::kFrameSize)
            continue;
        // The local date is looked up at most once per call, and only when a frame completes.
        if (!today)
            today = toLocalTime(now);
        const bool levelDecoded = m_liveDecoder.decode(
            std::span<const std::uint8_t, LiveDecoder::kFrameSize>(m_rxBytes.data(), LiveDecoder::kFrameSize), *today,
            m_reading);
        m_reading.hold = false;
        m_rxBytes.clear();
        // Restarts the count at the bytes left in this chunk after the frame's last byte.
        m_rxByteCount = static_cast<long>(chunk.size() - pos - 1);
        events.push_back(LiveReadingUpdated{m_reading, levelDecoded});
    }
    return pos;
}

std::size_t FrameReceiver::consumeDownload(std::span<const std::uint8_t> chunk, std::size_t pos, ReceiveEvents& events)
{
    while (!m_headerSeen) {
        if (pos == chunk.size())
            return pos;
        const std::uint8_t b = chunk[pos++];
        if (m_rxBytes.empty() && b != kHeaderStart) {
            ++m_discardedBytes;
            continue;
        }
        m_rxBytes.push_back(b);
        if (m_rxBytes.size() < kHeaderSize)
            continue;
        // The big-endian size in bytes 1 and 2 minus the fixed overhead; e.g. BB 01 00 announces
        // 256, so 158 dump bytes are expected.
        m_expectedBytes = ((m_rxBytes[1] << 8) | m_rxBytes[2]) - kHeaderOverhead;
        m_rxBytes.clear();
        m_dumpDropped = 0;
        m_headerSeen = true;
        m_rxByteCount = static_cast<long>(chunk.size() - pos);
        events.push_back(DownloadHeader{m_expectedBytes});
        if (m_expectedBytes == kEmptyLoggerExpected) {
            m_downloadMode = false;
            events.push_back(DownloadOver{DownloadEnd::EmptyLogger});
            return pos;
        }
        // With m_headerSeen now set, bufferLimit returns the expected size plus the margin.
        m_rxBytes.reserve(bufferLimit());
    }

    const std::span<const std::uint8_t> rest = chunk.subspan(pos);
    const auto endIt = std::find(rest.begin(), rest.end(), LoggerDecoder::kEndMarker);
    if (endIt == rest.end()) {
        appendDump(rest);
        return chunk.size();
    }
    const auto used = static_cast<std::size_t>(endIt - rest.begin()) + 1;
    appendDump(rest.first(used));
    std::span<const std::uint8_t> dump(m_rxBytes);
    // After an overflow the dump may start mid-group. The first marker with eight bytes before it
    // locates a whole group header, and everything before that header is dropped and counted; e.g.
    // a marker at index 20 starts the dump at index 12.
    if (m_dumpDropped > 0) {
        std::size_t start = dump.size() - 1;  // the end byte alone when no whole group is left
        for (std::size_t k = LoggerDecoder::kGroupHeaderSize; k + 1 < dump.size(); ++k) {
            if (dump[k] == LoggerDecoder::kGroupMarker) {
                start = k - LoggerDecoder::kGroupHeaderSize;
                break;
            }
        }
        m_dumpDropped += static_cast<long>(start);
        m_overflowBytes += static_cast<long>(start);
        dump = dump.subspan(start);
    }
    LoggerDecoder::Result result = m_loggerDecoder.decode(dump);
    m_rxBytes.clear();
    m_downloadMode = false;
    // From here the count covers only the bytes after the end byte in this chunk.
    m_rxByteCount = static_cast<long>(rest.size() - used);
    events.push_back(DumpDecoded{std::move(result.samples), result.skipped, result.incompleteHeaders, m_dumpDropped});
    events.push_back(DownloadOver{DownloadEnd::DumpComplete});
    return pos + used;
}

void FrameReceiver::appendDump(std::span<const std::uint8_t> bytes)
{
    m_rxBytes.insert(m_rxBytes.end(), bytes.begin(), bytes.end());
    const std::size_t limit = bufferLimit();
    if (m_rxBytes.size() > limit) {
        const std::size_t excess = m_rxBytes.size() - limit;
        // Erases the oldest bytes so the dump stays at the bound; e.g. with bound 4100 and 4110
        // bytes buffered, the first 10 go.
        m_rxBytes.erase(m_rxBytes.begin(), m_rxBytes.begin() + static_cast<std::ptrdiff_t>(excess));
        m_overflowBytes += static_cast<long>(excess);
        m_dumpDropped += static_cast<long>(excess);
    }
}

std::size_t FrameReceiver::bufferLimit() const
{
    if (!m_downloadMode)
        return LiveDecoder::kFrameSize - 1;
    if (!m_headerSeen)
        return kHeaderSize - 1;
    // An announced size below the overhead gives a negative expected size, which counts as zero
    // here.
    return static_cast<std::size_t>(std::max(m_expectedBytes, 0)) + kDumpMargin;
}

void FrameReceiver::startDownload()
{
    m_discardedBytes += static_cast<long>(m_rxBytes.size());
    m_rxBytes.clear();
    m_downloadMode = true;
    m_headerSeen = false;
    m_loggerDecoder.resetGroup();
}

void FrameReceiver::abortDownload()
{
    if (!m_downloadMode)
        return;
    m_discardedBytes += static_cast<long>(m_rxBytes.size());
    m_rxBytes.clear();
    m_downloadMode = false;
}

}  // namespace slm
