#pragma once

#include "core/common/iso_time.h"
#include "core/logbook/interval_record.h"
#include "core/logbook/level_record.h"
#include "core/logbook/outbox_flow.h"
#include "core/logbook/publish_state.h"
#include "store/sqlite_db.h"
#include "store/store_lock.h"
#include "store/store_schema.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace slm {

class Store;

enum class StoreOpenError {
    None,
    InUse,         // another writer holds the store's lock file
    NewerVersion,  // written by a newer program: refused, left as it is
    NotAStore,     // not an SQLite database, or one without this program's tables
    Failed,        // the file or its lock file cannot be created, opened or changed
};

struct StoreOpenResult {
    std::unique_ptr<Store> store;
    StoreOpenError error = StoreOpenError::None;
    // Empty on success; otherwise a sentence naming the file.
    std::string message;

    bool ok() const { return store != nullptr; }
};

// The logger's database (SQLite): every sample and every closed interval of one or more
// stations, and the outbox of rows waiting for the MQTT broker. The tables (samples,
// intervals, meta) are the contract with other programs; see the README.
//
// One writer at a time, guarded by the lock file beside the store; any number of readers
// beside it (write-ahead log: a reader sees what the writer has committed, never blocks it
// and is never blocked by it).
//
// The writer batches: appends and publish marks go into one open transaction; commit()
// makes them durable (full sync), and the owner calls it at least once a second, so a crash
// or power loss loses at most the last second. Every failing call returns false or
// nullopt and leaves a sentence naming the file in error().
// Not thread-safe: one thread makes every call.
class Store {
public:
    // Opens the store at path for writing, creating it when missing: takes the lock file
    // (refused at once while another writer holds it), brings an older store forward with
    // schema's migrations (all or nothing), refuses a store of a newer version.
    static StoreOpenResult openWriter(const std::string& path, const StoreSchema& schema = StoreSchema::current());
    // Opens an existing store for reading only; takes no lock. Refuses a newer version,
    // and an older one until a writer has brought it forward.
    static StoreOpenResult openReader(const std::string& path, const StoreSchema& schema = StoreSchema::current());

    // A writer commits what is pending (as commit()), then both close.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& path() const { return m_path; }
    bool isWriter() const { return m_writer; }
    int schemaVersion() const { return m_version; }
    const std::string& error() const { return m_error; }

    // ---- writing (the writer only). Each goes into the open transaction.
    // Appends a row and returns its seq (record.seq is not read).
    std::optional<std::int64_t> appendSample(const LevelRecord& record, PublishState state);
    std::optional<std::int64_t> appendInterval(const IntervalRecord& record, PublishState state);
    // The broker acknowledged the row: published becomes 1 (a row not waiting is left).
    bool markPublished(OutboxRef ref);
    // Retention: deletes at most maxRows samples taken before cutoffMs, oldest first, that
    // wait for nobody (published 1 or NULL); a row waiting for the broker is never deleted.
    // Intervals are kept. Returns how many were deleted; fewer than maxRows means none is
    // left to delete now. Small batches keep each transaction short.
    std::optional<int> deleteSamplesBefore(EpochMs cutoffMs, int maxRows);
    // Makes everything appended and marked since the last commit durable. true when there
    // was nothing to commit.
    bool commit();
    bool hasPending() const { return m_inTransaction; }

    // ---- the outbox (the writer sees its own pending rows)
    // Rows waiting for the broker with a seq above afterSeq, in seq order, at most limit.
    std::optional<std::vector<LevelRecord>> waitingSamples(std::int64_t afterSeq, int limit);
    std::optional<std::vector<IntervalRecord>> waitingIntervals(std::int64_t afterSeq, int limit);
    std::optional<std::int64_t> waitingCount(OutboxKind kind);
    std::optional<PublishState> publishState(OutboxRef ref);

    // ---- reading
    // The station ids of the samples and intervals, sorted.
    std::optional<std::vector<std::string>> stations();
    // Calls visit for each sample of station with fromMs <= time_ms < toMs, in time order
    // (seq order among equal times), until visit returns false. Rows are read one at a time:
    // memory does not grow with the range.
    bool forEachSample(const std::string& station, EpochMs fromMs, EpochMs toMs,
                       const std::function<bool(const LevelRecord&)>& visit);
    // The same for intervals whose start lies in [fromMs, toMs).
    bool forEachInterval(const std::string& station, EpochMs fromMs, EpochMs toMs,
                         const std::function<bool(const IntervalRecord&)>& visit);

private:
    Store(std::string path, bool writer);
    static StoreOpenResult open(const std::string& path, bool writer, const StoreSchema& schema);
    StoreOpenError setUp(const StoreSchema& schema);
    bool migrate(const StoreSchema& schema);
    std::optional<int> readVersion();
    bool begin();
    // Remember the connection's current error as "Cannot <what> the store ..."; return
    // false (fail) or nullopt (failed).
    bool fail(const char* what);
    std::nullopt_t failed(const char* what);
    const char* access() const { return m_writer ? "write" : "read"; }
    bool deleteBatch(const std::string& station, EpochMs cutoffMs, int maxRows, int& deleted);
    std::optional<std::vector<std::string>> distinctStations(const char* table);

    std::string m_path;
    bool m_writer = false;
    int m_version = 0;
    bool m_inTransaction = false;
    std::string m_error;
    StoreLock m_lock;
    SqliteDb m_db;
    SqliteStatement m_insertSample;
    SqliteStatement m_insertInterval;
    SqliteStatement m_markSample;
    SqliteStatement m_markInterval;
    SqliteStatement m_waitingSamples;
    SqliteStatement m_waitingIntervals;
    SqliteStatement m_deleteBatch;
};

}  // namespace slm
