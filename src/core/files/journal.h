#pragma once

#include "core/samples/sample.h"
#include "core/samples/sample_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace slm {

// The recovery journal of a real-time run: the samples of the run, appended one record at a
// time while it records, so that a crash or a power loss loses nothing already written.
//
// Text, one record per line, each line ending in a tab and the CRC-32 of everything before
// that tab (8 lower-case hex digits), then LF:
//   slmeter journal <TAB> 2 <TAB> start time <TAB> rate <TAB> crc      (the header, first line)
//   S <TAB> time text <TAB> level <TAB> unit <TAB> rate <TAB> ms <TAB> offset <TAB> crc
// one per sample: ms and offset are the sample's wallTime (milliseconds since the epoch, UTC,
// and seconds east of UTC), both empty for a sample without one. Version 1 journals
// (written before samples had a wall time) have records without those two fields; they read
// as samples without a wall time, and a writer taking one over may append version 2 records.
// Levels and rates are written in the shortest form that reads back to the same double.
// Tabs, line ends, backslashes and other control bytes in the texts are escaped as \t, \n,
// \r, \\ and \xHH. These functions work on bytes only; files are the caller's (see
// io/journal_writer.h).

inline constexpr std::string_view kJournalMagic = "slmeter journal";
inline constexpr int kJournalVersion = 2;
// The oldest version still read.
inline constexpr int kJournalOldestVersion = 1;
// Journals are named "<something>.journal" in their folder.
inline constexpr std::string_view kJournalExtension = ".journal";

struct JournalHeader {
    std::string startTime;    // the run's start, as a sample time text
    double sampleRate = 0.0;  // seconds

    bool operator==(const JournalHeader&) const = default;
};

// The header line, LF included.
std::string formatJournalHeader(const JournalHeader& header);

// One sample's line, LF included. The group number is not kept (journal samples are
// real-time samples, group 0); its wallTime is.
std::string formatJournalRecord(const Sample& sample);

struct JournalReadResult {
    enum class Status {
        Ok,           // a journal of this or an older readable version (possibly with no samples)
        Empty,        // nothing, or a header cut short: the journal was being created
        NotAJournal,  // the first line is not a journal header
        Unsupported,  // a sound header of another format version
    };

    Status status = Status::Empty;
    // Ok: the header. A damaged header gives the first sample's time and rate instead.
    JournalHeader header;
    bool headerDamaged = false;
    // Ok: every sound sample record, in file order, group 0.
    SampleTable samples;
    // Bytes after the last sound record (or the header) were dropped: a record cut short by
    // a crash in mid-write, or what a power loss left at the end of the file.
    bool tornTail = false;
    // Records before the last sound one that failed their check or did not read (damaged
    // storage). They are skipped: each record checks itself, so the ones after stay good.
    long damagedRecords = 0;
    // Length of the prefix that ends with the last sound line (header or record); a writer
    // that takes the journal over cuts the file to this length before appending.
    std::size_t validBytes = 0;

    bool ok() const { return status == Status::Ok; }
};

// Reads a journal's bytes. Never fails on any input: what does not read is dropped and
// reported in the result.
JournalReadResult readJournal(std::string_view bytes);

// Reads only the header line at the start of bytes (the rest, if any, is not looked at): the
// status, header, headerDamaged and validBytes (the header line's length) as readJournal gives
// them, with no samples. For asking about a journal before reading it in full.
JournalReadResult readJournalHeader(std::string_view bytes);

// CRC-32 (IEEE 802.3, the one of zip and PNG) of bytes.
std::uint32_t journalChecksum(std::string_view bytes);

}  // namespace slm
