#pragma once

#include "core/common/local_time.h"
#include "core/protocol/live_decoder.h"
#include "core/protocol/live_reading.h"
#include "core/protocol/logger_decoder.h"
#include "core/protocol/receive_event.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace slm {

// The receive side of the meter link: takes the bytes the meter sends, in chunks of any size,
// and turns them into events (live readings, hold notices, the logger download). The events
// and the final state do not depend on how the stream is split into chunks; only the number
// of DownloadProgress events does, one per chunk while the dump is collected.
//
// Live mode: frames are 20 bytes beginning A5 0D, decoded as soon as their last byte arrives.
// A byte FF is the meter's hold notice: it sets `hold`, is removed from the stream and nothing
// else is lost; the next decoded frame clears `hold`. Bytes outside a frame are discarded.
//
// Download mode (startDownload): a header BB + 16-bit size (most significant byte first), then
// the dump up to and including the end byte DD, which goes to the logger decoder. Size 100
// announces an empty logger and ends the download at once. Bytes after the end of a download
// are read as live frames again.
//
// Memory is bounded: live mode holds at most one partial frame, the header search at most a
// partial header, and the dump at most the announced size plus kDumpMargin; beyond that the
// oldest dump bytes are dropped and counted in overflowBytes(). A dump that lost bytes is
// decoded from its first whole group on, so no reading is read out of step or without its
// group header; the lost groups are not numbered.
//
// Owns no thread, window or table; not thread-safe: all calls from the thread that owns it.
class FrameReceiver {
public:
    static constexpr std::uint8_t kHoldNotice = 0xFF;
    static constexpr std::uint8_t kHeaderStart = 0xBB;
    static constexpr std::size_t kHeaderSize = 3;
    static constexpr int kHeaderOverhead = 98;      // expectedBytes = announced size - 98
    static constexpr int kEmptyLoggerExpected = 2;  // announced size 100
    static constexpr std::size_t kDumpMargin = 4096;

    // `createdAt` is the first lastReceiveTime, so a link that never sends is seen as silent
    // from the start.
    explicit FrameReceiver(WallSeconds createdAt = 0);

    // One chunk as read from the link, `now` the PC's wall clock. Sets linkAlive and
    // lastReceiveTime, also for an empty chunk. The span need only live for the call.
    ReceiveEvents feed(std::span<const std::uint8_t> chunk, WallSeconds now);

    // Enters download mode for a new download: header not yet seen, group counter back to 0.
    // A partial live frame is discarded. The owner sends the request after this.
    void startDownload();
    // Leaves download mode without decoding (time-out, lost link, the user cancelled); the
    // bytes collected so far are discarded. No effect in live mode.
    void abortDownload();
    // The link watchdog found the link silent.
    void setLinkDead() { m_linkAlive = false; }

    // Bytes received since the last frame, header or end byte; while the dump is collected,
    // the bytes after the header (the progress position).
    long rxByteCount() const { return m_rxByteCount; }
    WallSeconds lastReceiveTime() const { return m_lastReceiveTime; }
    bool linkAlive() const { return m_linkAlive; }
    bool downloadMode() const { return m_downloadMode; }
    bool headerSeen() const { return m_headerSeen; }
    int expectedBytes() const { return m_expectedBytes; }
    const LiveReading& reading() const { return m_reading; }
    const LoggerCursor& loggerCursor() const { return m_loggerDecoder.cursor(); }
    int loggerGroup() const { return m_loggerDecoder.loggerGroup(); }

    // Bytes held for a frame, header or dump not yet complete, and the bound of the current mode.
    std::size_t bufferedBytes() const { return m_rxBytes.size(); }
    std::size_t bufferLimit() const;
    // Bytes that belonged to no frame, header or dump (garbage, frames cut by a mode change).
    long discardedBytes() const { return m_discardedBytes; }
    // Dump bytes dropped because the dump outgrew its bound.
    long overflowBytes() const { return m_overflowBytes; }
    // Live frames whose level digits were not decimal (level kept).
    long rejectedLevels() const { return m_liveDecoder.rejectedLevels(); }

private:
    std::size_t consumeLive(std::span<const std::uint8_t> chunk, std::size_t pos, WallSeconds now, ReceiveEvents& events);
    std::size_t consumeDownload(std::span<const std::uint8_t> chunk, std::size_t pos, ReceiveEvents& events);
    void appendDump(std::span<const std::uint8_t> bytes);

    LiveReading m_reading;
    LiveDecoder m_liveDecoder;
    LoggerDecoder m_loggerDecoder;
    std::vector<std::uint8_t> m_rxBytes;  // partial frame, partial header or the dump so far
    long m_rxByteCount = 0;
    WallSeconds m_lastReceiveTime = 0;
    bool m_linkAlive = false;
    bool m_downloadMode = false;
    bool m_headerSeen = false;
    int m_expectedBytes = 0;
    long m_discardedBytes = 0;
    long m_overflowBytes = 0;
    long m_dumpDropped = 0;  // bytes of the current dump lost to the bound
};

}  // namespace slm
