#pragma once

#include "core/common/local_time.h"
#include "core/files/journal.h"
#include "core/samples/sample.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace slm {

class BackgroundSync;
class LeftJournal;

// The folder journals live in: $SLMETER_JOURNAL_DIR when it is set and not empty, otherwise
// appDataFolder (the program's QStandardPaths::AppDataLocation).
std::string journalFolder(const std::string& appDataFolder);

// Writes the recovery journal of one real-time run (POSIX). Every appended sample goes to the
// file at once with write(2) on the caller's thread; a crash of the program loses nothing
// appended. The flushes to disk (fdatasync) run on a thread of the writer's own, so the
// caller never waits for the disk: one is asked for at most kSyncIntervalMs after a record
// was written (provided the owner calls poll() at nextDue()), so a power loss loses at most
// the last second and what the disk took longer than that to store.
// While a journal is open its file is locked (flock), so another instance never takes it for
// one left by a crash.
//
// What cannot go to disk (a full disk, a folder that cannot be written, a failed flush) is
// held in memory, in order, and written as soon as the disk takes it again (tried at most once
// per kSyncIntervalMs); the file never holds part of a record in between. Each run of failures
// is reported once through takeError(). The owner keeps recording in memory in any case.
//
// Not thread-safe: one thread makes every call. Times are the owner's monotonic clock.
class JournalWriter {
public:
    static constexpr SteadyMs kSyncIntervalMs = 1000;
    // While a flush runs, nextDue() asks to be polled this often, to hear how it ended.
    static constexpr SteadyMs kSyncCheckMs = 50;

    JournalWriter();
    // Closes the journal, keeping its file (as close()), and waits for the flushes asked for.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts the journal of a run in folder (made when missing), named after startedAt and
    // this process. The file appears under its name only with its header written and its lock
    // held (a flush to disk follows); when it cannot be created, nothing is left in the folder
    // and creation is tried again later with the records held back. An open journal is closed
    // first.
    void begin(const std::string& folder, const JournalHeader& header, WallSeconds startedAt, SteadyMs now);

    // Takes over a journal left behind (the user recovered it): its lock passes to this
    // writer, and the file is cut after its last sound record so that appends follow it.
    // False (reported through takeError()) when the file cannot be cut; it stays open anyway.
    bool adopt(LeftJournal&& left, SteadyMs now);

    // Appends one sample's record. Nothing happens when no journal is open.
    void append(const Sample& sample, SteadyMs now);
    // Writes what is held back, retries a failed creation, asks for a flush when due, and hears
    // how the flushes asked for ended.
    void poll(SteadyMs now);
    // When poll() next has something to do; nullopt when everything is on disk.
    std::optional<SteadyMs> nextDue() const;
    // Writes what is held back and asks for a flush now, whatever the interval; returns at
    // once. poll() hears how it ended.
    void flush(SteadyMs now);
    // As flush(), then waits for the disk. True when every record appended is on disk. For
    // the end of a program, never while recording.
    bool flushAndWait(SteadyMs now);

    // The clean end (the run was saved or discarded): the file is removed, records held back
    // are dropped. False, with the reason through takeError(), when the file cannot be
    // removed; the journal is closed in any case.
    bool end();
    // Closes the journal and keeps its file for recovery (written first, as far as the disk
    // allows; its flush goes on in the background, and the file stays locked until it is done).
    void close();

    bool isOpen() const { return m_active; }
    // The journal's file (chosen by begin(), even while it could not be created yet).
    const std::string& path() const { return m_path; }
    // Records in the file, and records appended but held back in memory.
    long recordsInFile() const { return m_recordsInFile; }
    long recordsHeldBack() const { return m_recordsHeldBack; }
    // Nothing appended is waiting in memory and the last write and flush succeeded.
    bool healthy() const { return m_active && !failing() && m_pending.empty(); }

    // A failure not reported yet: "Disk full while accessing <file>." or "Cannot write
    // <file>: <reason>." (or "Cannot remove ..." from end()); empty when there is none.
    // A run of failures is reported once; after a success the next failure is new.
    std::string takeError();

private:
    void pump(SteadyMs now, bool force);
    bool createFile();
    bool writePending();
    void requestSync(SteadyMs now);
    void hearSyncs(SteadyMs now);
    void fail(bool& flag, int err, SteadyMs now);
    bool failing() const { return m_writeFailing || m_syncFailing; }
    void reset();

    std::unique_ptr<BackgroundSync> m_sync;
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
    bool m_dirty = false;         // written, no flush asked for since
    SteadyMs m_lastSync = 0;      // when the latest flush was asked for
    std::uint64_t m_syncTicket = 0;   // the latest flush asked for
    std::uint64_t m_failureHeard = 0; // the latest failed flush already taken into account
    SteadyMs m_lastPoll = 0;
    bool m_writeFailing = false;  // creating or writing the file fails
    bool m_syncFailing = false;   // flushing it fails
    SteadyMs m_retryAt = 0;
    std::string m_error;
    bool m_errorReported = true;
};

}  // namespace slm
