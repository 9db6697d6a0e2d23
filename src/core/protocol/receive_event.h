#pragma once

#include "core/protocol/live_reading.h"
#include "core/protocol/skipped_readings.h"
#include "core/samples/sample.h"

#include <variant>
#include <vector>

namespace slm {

// What one chunk of meter bytes caused, reported by FrameReceiver::feed in stream order.

// A live frame was decoded; `reading` is the live reading right after it. `levelDecoded` is
// false when the frame's level digits were not decimal (the level is an earlier frame's).
struct LiveReadingUpdated {
    LiveReading reading;
    bool levelDecoded = true;
    bool operator==(const LiveReadingUpdated&) const = default;
};

// The meter's hold notice (byte FF in live mode): `hold` is now set; `reading` is the live
// reading right after the notice. The owner stops a running real-time recording.
struct HoldNotice {
    LiveReading reading;
    bool operator==(const HoldNotice&) const = default;
};

// The download header arrived; `expectedBytes` is the announced size minus 98 (the upper end
// of the progress range; 2 means the logger is empty).
struct DownloadHeader {
    int expectedBytes = 0;
    bool operator==(const DownloadHeader&) const = default;
};

// A chunk of the dump arrived after the header: `received` bytes after the header so far, out
// of `expected`. Not reported for the chunk that carries the header. `received` may exceed
// `expected`; the owner clamps its display.
struct DownloadProgress {
    long received = 0;
    int expected = 0;
    bool operator==(const DownloadProgress&) const = default;
};

// The dump up to its end byte was decoded. The owner appends `samples` to its logger table.
// `droppedBytes` > 0: the dump outgrew its bound, and only the whole groups that followed the
// lost bytes were decoded; the owner tells the user the download is incomplete.
struct DumpDecoded {
    std::vector<Sample> samples;
    SkippedReadings skipped;
    long incompleteHeaders = 0;
    long droppedBytes = 0;
    bool operator==(const DumpDecoded&) const = default;
};

enum class DownloadEnd {
    DumpComplete,  // the end byte arrived and the dump was decoded
    EmptyLogger,   // the header announced an empty logger
};

// Download mode is over; the bytes after this point are read as live frames.
struct DownloadOver {
    DownloadEnd reason = DownloadEnd::DumpComplete;
    bool operator==(const DownloadOver&) const = default;
};

using ReceiveEvent = std::variant<LiveReadingUpdated, HoldNotice, DownloadHeader, DownloadProgress, DumpDecoded, DownloadOver>;
using ReceiveEvents = std::vector<ReceiveEvent>;

}  // namespace slm
