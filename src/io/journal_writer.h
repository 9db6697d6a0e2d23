#pragma once

#include "core/common/local_time.h"
#include "core/files/journal.h"
#include "core/samples/sample.h"

#include <optional>
#include <string>

namespace slm {

class LeftJournal;

// The folder journals live in: $SLMETER_JOURNAL_DIR when it is set and not empty, otherwise
// appDataFolder (the program's QStandardPaths::AppDataLocation).
std::string journalFolder(const std::string& appDataFolder);

// Writes the recovery journal of one real-time run (POSIX). Every appended sample goes to the
// file at once with write(2), and the file is flushed to disk with fdatasync at most
// kSyncIntervalMs after a record was written, provided the owner calls poll() at nextDue().
// While a journal is open its file is locked (flock), so another instance never takes it for
// one left by a crash.
//
// What cannot go to disk (a full disk, a folder that cannot be written) is held in memory, in
// order, and written as soon as the disk takes it again (tried at most once per
// kSyncIntervalMs); the file never holds part of a record in between. Each run of failures is
// reported once through takeError(). The owner keeps recording in memory in any case.
//
// Not thread-safe: one thread makes every call. Times are the owner's monotonic clock.
class JournalWriter {
public:
    static constexpr SteadyMs kSyncIntervalMs = 1000;

    JournalWriter() = default;
    // Closes the journal, keeping its file (as close()).
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts the journal of a run in folder (made when missing), named after startedAt and
    // this process. The file appears under its name only with its header on disk and its lock
    // held; when it cannot be created, nothing is left in the folder and creation is tried
    // again later with the records held back. An open journal is closed first.
    void begin(const std::string& folder, const JournalHeader& header, WallSeconds startedAt, SteadyMs now);

    // Takes over a journal left behind (the user recovered it): its lock passes to this
    // writer, and the file is cut after its last sound record so that appends follow it.
    // False (reported through takeError()) when the file cannot be cut; it stays open anyway.
    bool adopt(LeftJournal&& left, SteadyMs now);

    // Appends one sample's record. Nothing happens when no journal is open.
    void append(const Sample& sample, SteadyMs now);
    // Writes what was held back, retries a failed creation, flushes when due.
    void poll(SteadyMs now);
    // When poll() next has something to do; nullopt when everything is on disk.
    std::optional<SteadyMs> nextDue() const;
    // Writes what is held back and flushes now, whatever the interval. True when every
    // record appended is on disk.
    bool flush(SteadyMs now);

    // The clean end (the run was saved or discarded): the file is removed, records held back
    // are dropped. False, with the reason through takeError(), when the file cannot be
    // removed; the journal is closed in any case.
    bool end();
    // Closes the journal and keeps its file for recovery (written and flushed first, as far
    // as the disk allows).
    void close();

    bool isOpen() const { return m_active; }
    // The journal's file (chosen by begin(), even while it could not be created yet).
    const std::string& path() const { return m_path; }
    // Records in the file, and records appended but held back in memory.
    long recordsInFile() const { return m_recordsInFile; }
    long recordsHeldBack() const { return m_recordsHeldBack; }
    // Nothing appended is waiting in memory and the last write or flush succeeded.
    bool healthy() const { return m_active && !m_failing && m_pending.empty(); }

    // A failure not reported yet: "Disk full while accessing <file>." or "Cannot write
    // <file>: <reason>." (or "Cannot remove ..." from end()); empty when there is none.
    // A run of failures is reported once; after a success the next failure is new.
    std::string takeError();

private:
    void pump(SteadyMs now, bool force);
    bool createFile();
    bool writePending();
    bool sync(SteadyMs now);
    void fail(int err, SteadyMs now);
    void reset();

    bool m_active = false;
    int m_fd = -1;
    std::string m_folder;
    std::string m_base;           // folder and name without the extension
    std::string m_path;
    std::string m_header;         // written at creation
    std::string m_pending;        // whole records not in the file yet
    long m_recordsInFile = 0;
    long m_recordsHeldBack = 0;
    long long m_fileBytes = 0;    // the file's length as far as complete lines go
    bool m_needLineEnd = false;   // the file ends in part of a line that could not be cut off
    bool m_dirty = false;         // written but not flushed
    SteadyMs m_lastSync = 0;
    bool m_failing = false;
    SteadyMs m_retryAt = 0;
    std::string m_error;
    bool m_errorReported = true;
};

}  // namespace slm
