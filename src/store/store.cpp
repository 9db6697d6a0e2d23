/*
 * Keeps a sensor log in one SQLite file, opened either as the single writer or as a reader. open()
 * takes the lock (writer) or checks that the file exists (reader), opens the connection, sets a
 * busy timeout, then setUp() reads the schema version, switches the writer to WAL and migrates an
 * older file inside one transaction. Writes pass through begin(), which opens a BEGIN IMMEDIATE
 * transaction once and keeps it open across calls until commit(); fail() resyncs m_inTransaction
 * with SQLite after any error. Frequent statements are member statements prepared on first use by
 * ready() and rewound on every reuse; rarer queries prepare local statements.
 */
#include "store/store.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>

namespace slm {

namespace {

// Another connection's lock is waited for up to this many milliseconds before a call fails as
// busy.
constexpr int kBusyTimeoutMs = 5000;

const char* const kInsertSample =
    "INSERT INTO samples(station, time_ms, utc_offset_s, level, unit, rate, published) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
const char* const kInsertInterval =
    "INSERT INTO intervals(station, start_ms, seconds, count, unit, leq, max, min, l10, l90, published)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// The "published = 0" condition makes a repeated acknowledgement change nothing, and leaves a NULL
// (no broker) row NULL.
const char* const kMarkSample = "UPDATE samples SET published = 1 WHERE seq = ?1 AND published = 0";
const char* const kMarkInterval = "UPDATE intervals SET published = 1 WHERE seq = ?1 AND published = 0";
// The column order fixes the indexes that levelRow and intervalRow read.
#define SLM_SAMPLE_COLUMNS "seq, station, time_ms, utc_offset_s, level, unit, rate"
#define SLM_INTERVAL_COLUMNS "seq, station, start_ms, seconds, count, unit, leq, max, min, l10, l90"
// The partial indexes samples_waiting and intervals_waiting serve "published = 0" written
// exactly so.
const char* const kWaitingSamples =
    "SELECT " SLM_SAMPLE_COLUMNS " FROM samples WHERE published = 0 AND seq > ?1 ORDER BY seq LIMIT ?2";
const char* const kWaitingIntervals =
    "SELECT " SLM_INTERVAL_COLUMNS " FROM intervals WHERE published = 0 AND seq > ?1 ORDER BY seq LIMIT ?2";
// Ordering by seq after time keeps rows with equal times in the order they were appended.
const char* const kSamplesInRange = "SELECT " SLM_SAMPLE_COLUMNS
                                    " FROM samples WHERE station = ?1 AND time_ms >= ?2 AND time_ms < ?3"
                                    " ORDER BY time_ms, seq";
const char* const kIntervalsInRange = "SELECT " SLM_INTERVAL_COLUMNS
                                      " FROM intervals WHERE station = ?1 AND start_ms >= ?2 AND start_ms < ?3"
                                      " ORDER BY start_ms, seq";
#undef SLM_SAMPLE_COLUMNS
#undef SLM_INTERVAL_COLUMNS
// "IS NOT 0" is true for 1 and for NULL but false for 0, so only rows waiting for the broker are
// spared; "!= 0" would also spare NULL rows, because a comparison with NULL is never true. ORDER
// BY time_ms with LIMIT ?3 takes the oldest rows first.
const char* const kDeleteBatch =
    "DELETE FROM samples WHERE seq IN (SELECT seq FROM samples"
    " WHERE station = ?1 AND time_ms < ?2 AND published IS NOT 0 ORDER BY time_ms LIMIT ?3)";

// Reads by position from SLM_SAMPLE_COLUMNS; level and rate go through real(), so a NULL reads as
// NaN.
LevelRecord levelRow(const SqliteStatement& s)
{
    return LevelRecord{s.int64(0), s.text(1), s.int64(2), static_cast<std::int32_t>(s.int64(3)), s.real(4), s.text(5), s.real(6)};
}

// Position 3 is seconds, narrowed to int, and position 4 is count; leq to l90 read NULL as NaN.
IntervalRecord intervalRow(const SqliteStatement& s)
{
    return IntervalRecord{s.int64(0), s.text(1), s.int64(2), static_cast<int>(s.int64(3)), s.int64(4), s.text(5),
                          s.real(6),  s.real(7), s.real(8),  s.real(9),                     s.real(10)};
}

// NoBroker is stored as NULL, Published as 1 and every other state as 0; publishState() maps them
// back.
void bindState(SqliteStatement& s, int index, PublishState state)
{
    if (state == PublishState::NoBroker)
        s.bindNull(index);
    else
        s.bind(index, std::int64_t{state == PublishState::Published ? 1 : 0});
}

// Prepares a statement kept for the connection's life on first use; rewinds it after.
bool ready(SqliteDb& db, SqliteStatement& statement, const char* sql)
{
    // The reset rewinds the previous run and clears its bindings before the caller binds new
    // values.
    if (statement.isPrepared()) {
        statement.reset();
        return true;
    }
    return db.prepare(statement, sql, true);
}

// Runs a statement that returns no rows; false (db.error() set) on failure. Rewinds it.
bool runOnce(SqliteDb& db, SqliteStatement& statement)
{
    // Only Done counts as success, so a statement that yields a row is reported as a failure here.
    const bool ok = statement.step() == SqliteStatement::Step::Done;
    if (!ok)
        db.fail();
    statement.reset();
    return ok;
}

// Reads every row of a bound statement into rows; false (db.error() set) on failure.
template <typename Row, typename Read>
bool readRows(SqliteDb& db, SqliteStatement& statement, std::vector<Row>& rows, Read read)
{
    SqliteStatement::Step step;
    // On Error the loop stops with the rows read so far left in rows; callers discard them when
    // false comes back.
    while ((step = statement.step()) == SqliteStatement::Step::Row)
        rows.push_back(read(statement));
    const bool ok = step == SqliteStatement::Step::Done;
    if (!ok)
        db.fail();
    statement.reset();
    return ok;
}

// Visits the rows of a bound statement until visit returns false; false (db.error() set)
// on failure.
template <typename Row, typename Read>
bool visitRows(SqliteDb& db, SqliteStatement& statement, const std::function<bool(const Row&)>& visit, Read read)
{
    SqliteStatement::Step step;
    while ((step = statement.step()) == SqliteStatement::Step::Row) {
        if (!visit(read(statement)))
            return true;
    }
    // db.fail() records the error and returns false, so the result is false exactly when the loop
    // ended in Error.
    return step == SqliteStatement::Step::Done || db.fail();
}

}  // namespace

Store::Store(std::string path, bool writer) : m_path(std::move(path)), m_writer(writer) {}

Store::~Store()
{
    // Statements are finalized before the connection closes, and the lock is released only once
    // the connection is closed, so no second writer can open the file while this one still holds
    // it.
    if (m_writer && m_db.isOpen())
        commit();
    for (SqliteStatement* s : {&m_insertSample, &m_insertInterval, &m_markSample, &m_markInterval, &m_waitingSamples,
                               &m_waitingIntervals, &m_deleteBatch})
        s->finalize();
    m_db.close();
    m_lock.release();
}

StoreOpenResult Store::openWriter(const std::string& path, const StoreSchema& schema)
{
    return open(path, true, schema);
}

StoreOpenResult Store::openReader(const std::string& path, const StoreSchema& schema)
{
    return open(path, false, schema);
}

StoreOpenResult Store::open(const std::string& path, bool writer, const StoreSchema& schema)
{
    StoreOpenResult result;
    // Held in a unique_ptr so that every early return destroys the half-opened store and releases
    // any lock it took.
    std::unique_ptr<Store> store(new Store(path, writer));
    if (writer) {
        // The lock is taken before the file is opened, so a second writer is refused without
        // touching the database.
        const StoreLock::Result lock = store->m_lock.acquire(path);
        if (lock != StoreLock::Result::Locked) {
            result.error = lock == StoreLock::Result::InUse ? StoreOpenError::InUse : StoreOpenError::Failed;
            result.message = store->m_lock.error();
            return result;
        }
    } else {
        // SQLite would say only "unable to open database file".
        struct stat st {};
        // A reader opens read-only without CREATE, so a missing file has to fail; stat gives the
        // system's reason.
        if (::stat(path.c_str(), &st) != 0) {
            result.error = StoreOpenError::Failed;
            result.message = "Cannot open the store " + path + ": " + std::strerror(errno) + ".";
            return result;
        }
    }
    const int flags = writer ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    if (!store->m_db.open(path, flags)) {
        result.error = StoreOpenError::Failed;
        result.message = "Cannot open the store " + path + ": " + store->m_db.error() + ".";
        return result;
    }
    sqlite3_busy_timeout(store->m_db.handle(), kBusyTimeoutMs);
    result.error = store->setUp(schema);
    if (result.error != StoreOpenError::None) {
        result.message = store->m_error;
        return result;
    }
    result.store = std::move(store);
    return result;
}

// Yields nullopt when the file cannot be read (the reason stays in m_db), 0 for a file with no
// schema objects, which is what a newly created file looks like, and -1 for a file with objects
// but no usable version. For example, "3" reads as 3, while "3x" reads as -1 because from_chars
// stops at x; a missing meta table or row also gives -1.
std::optional<int> Store::readVersion()
{
    SqliteStatement count;
    if (!m_db.prepare(count, "SELECT count(*) FROM sqlite_schema"))
        return std::nullopt;
    if (count.step() != SqliteStatement::Step::Row) {
        m_db.fail();
        return std::nullopt;
    }
    if (count.int64(0) == 0)
        return 0;
    SqliteStatement version;
    if (!m_db.prepare(version, "SELECT value FROM meta WHERE key = 'schema_version'")
        || version.step() != SqliteStatement::Step::Row)
        return -1;
    const std::string text = version.text(0);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1)
        return -1;
    return value;
}

StoreOpenError Store::setUp(const StoreSchema& schema)
{
    const std::optional<int> version = readVersion();
    if (!version) {
        // The mask turns the extended code into its primary code, so every NOTADB variant is
        // caught.
        if ((m_db.errorCode() & 0xff) == SQLITE_NOTADB) {
            m_error = "The file " + m_path + " is not an SQLite database, so not a store.";
            return StoreOpenError::NotAStore;
        }
        m_error = "Cannot read the store " + m_path + ": " + m_db.error() + ".";
        return StoreOpenError::Failed;
    }
    // Only a writer may create the tables, so an empty file found by a reader is refused.
    if (*version == 0 && !m_writer) {
        m_error = "The store " + m_path + " is empty: no writer has made its tables yet.";
        return StoreOpenError::NotAStore;
    }
    if (*version < 0) {
        m_error = "The file " + m_path + " is not a store of this program (it has no schema version).";
        return StoreOpenError::NotAStore;
    }
    if (*version > schema.version) {
        m_error = "The store " + m_path + " has schema version " + std::to_string(*version) + "; this program reads version "
                + std::to_string(schema.version) + " and older. Use a newer slmeter.";
        return StoreOpenError::NewerVersion;
    }
    // Only a writer may migrate, so a reader refuses an older file instead of reading tables of
    // another shape.
    if (*version < schema.version && !m_writer) {
        m_error = "The store " + m_path + " has schema version " + std::to_string(*version)
                + "; open it once with slmeter log to bring it to version " + std::to_string(schema.version) + ".";
        return StoreOpenError::NotAStore;
    }
    m_version = *version;
    // A reader is opened read-only and leaves the journal mode and sync level as they are.
    if (!m_writer)
        return StoreOpenError::None;

    // Keep the -wal and -shm files when the writer closes, so readers that may not create
    // files in the store's folder can still open it.
    int persist = 1;
    sqlite3_file_control(m_db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    SqliteStatement mode;
    const bool wal = m_db.prepare(mode, "PRAGMA journal_mode=WAL") && mode.step() == SqliteStatement::Step::Row
                  && mode.text(0) == "wal";
    mode.finalize();
    // With FULL, each commit syncs the write-ahead log, which gives commit() its durability.
    if (!wal || !m_db.exec("PRAGMA synchronous=FULL")) {
        m_error = "Cannot set up write-ahead logging in the store " + m_path + ": "
                + (m_db.error().empty() ? std::string("refused") : m_db.error()) + ".";
        return StoreOpenError::Failed;
    }
    // A file just created reads as version 0 and is built here as well.
    if (m_version < schema.version && !migrate(schema))
        return StoreOpenError::Failed;
    return StoreOpenError::None;
}

// Runs every step in one transaction: version 0 is first built as version 1 by createVersion1,
// then migrations[at - 1] takes version at to at + 1. For example, going from 1 to 3 runs
// migrations[0] and then migrations[1], and writes "3" into meta. Any failure rolls back, so the
// file keeps its old version.
bool Store::migrate(const StoreSchema& schema)
{
    const int from = m_version;
    // IMMEDIATE takes the write lock at once, so a busy database fails here, before any step has
    // run.
    if (!m_db.exec("BEGIN IMMEDIATE")) {
        m_error = "Cannot write the store " + m_path + ": " + m_db.error() + ".";
        return false;
    }
    bool ok = true;
    int at = from;
    if (at == 0) {
        ok = createVersion1(m_db);
        at = 1;
    }
    for (; ok && at < schema.version; ++at) {
        const auto index = static_cast<std::size_t>(at - 1);
        if (index >= schema.migrations.size() || !schema.migrations[index]) {
            m_db.exec("ROLLBACK");
            m_error = "Cannot bring the store " + m_path + " forward from schema version " + std::to_string(at)
                    + ": no step is known. It is left as it was.";
            return false;
        }
        ok = schema.migrations[index](m_db);
    }
    if (ok) {
        SqliteStatement set;
        // The version is stored as decimal text, the form readVersion parses.
        ok = m_db.prepare(set, "UPDATE meta SET value = ?1 WHERE key = 'schema_version'");
        if (ok) {
            set.bind(1, std::to_string(schema.version));
            ok = runOnce(m_db, set);
        }
    }
    if (!ok || !m_db.exec("COMMIT")) {
        // The reason is copied first because a failing ROLLBACK would replace the connection's
        // error.
        const std::string reason = m_db.error();
        m_db.exec("ROLLBACK");
        m_error = from == 0 ? "Cannot create the store " + m_path + ": " + reason + "."
                            : "Cannot bring the store " + m_path + " from schema version " + std::to_string(from) + " to "
                                  + std::to_string(schema.version) + ": " + reason + ". It is left as it was.";
        return false;
    }
    m_version = schema.version;
    return true;
}

bool Store::fail(const char* what)
{
    // Masked to the primary code so that every disk-full variant gets the short message.
    if ((m_db.errorCode() & 0xff) == SQLITE_FULL)
        m_error = "Disk full while accessing " + m_path + ".";
    else
        m_error = std::string("Cannot ") + what + " the store " + m_path + ": " + m_db.error() + ".";
    // Some failures end the open transaction; the next write opens another.
    m_inTransaction = m_db.isOpen() && sqlite3_get_autocommit(m_db.handle()) == 0;
    return false;
}

std::nullopt_t Store::failed(const char* what)
{
    fail(what);
    return std::nullopt;
}

// A first write opens the transaction and later writes join it, until commit() or an error ends
// it.
bool Store::begin()
{
    if (!m_writer) {
        m_error = "The store " + m_path + " is open for reading only.";
        return false;
    }
    if (m_inTransaction)
        return true;
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return fail("write");
    m_inTransaction = true;
    return true;
}

bool Store::commit()
{
    if (!m_inTransaction)
        return true;
    // On failure, fail() resets m_inTransaction from SQLite's autocommit state.
    if (!m_db.exec("COMMIT"))
        return fail("write");
    m_inTransaction = false;
    return true;
}

std::optional<std::int64_t> Store::appendSample(const LevelRecord& record, PublishState state)
{
    if (!begin())
        return std::nullopt;
    SqliteStatement& s = m_insertSample;
    if (!ready(m_db, s, kInsertSample))
        return failed("write");
    s.bind(1, record.station);
    s.bind(2, record.timeMs);
    s.bind(3, std::int64_t{record.utcOffsetS});
    s.bind(4, record.level);
    s.bind(5, record.unit);
    s.bind(6, record.rate);
    bindState(s, 7, state);
    if (!runOnce(m_db, s))
        return failed("write");
    // The rowid SQLite gave the new row is returned as its seq.
    return m_db.lastInsertRowid();
}

std::optional<std::int64_t> Store::appendInterval(const IntervalRecord& record, PublishState state)
{
    if (!begin())
        return std::nullopt;
    SqliteStatement& s = m_insertInterval;
    if (!ready(m_db, s, kInsertInterval))
        return failed("write");
    s.bind(1, record.station);
    s.bind(2, record.startMs);
    s.bind(3, std::int64_t{record.seconds});
    s.bind(4, record.count);
    s.bind(5, record.unit);
    s.bind(6, record.leq);
    s.bind(7, record.max);
    s.bind(8, record.min);
    s.bind(9, record.l10);
    s.bind(10, record.l90);
    bindState(s, 11, state);
    if (!runOnce(m_db, s))
        return failed("write");
    return m_db.lastInsertRowid();
}

bool Store::markPublished(OutboxRef ref)
{
    if (!begin())
        return false;
    // The kind picks both the member statement and the SQL it is prepared with.
    const bool level = ref.kind == OutboxKind::Level;
    SqliteStatement& s = level ? m_markSample : m_markInterval;
    if (!ready(m_db, s, level ? kMarkSample : kMarkInterval))
        return fail("write");
    s.bind(1, ref.seq);
    // runOnce has already captured the connection's error; fail() adds the sentence naming the
    // file. A row that matched nothing still counts as success.
    return runOnce(m_db, s) || fail("write");
}

// The limit shrinks as stations are done. For example, with maxRows 500, station A may delete 320,
// which leaves B a limit of 180; if B deletes 180, total reaches 500 and the loop stops before C.
std::optional<int> Store::deleteSamplesBefore(EpochMs cutoffMs, int maxRows)
{
    // begin() comes first so that the station list and the deletes run inside the same open
    // transaction.
    if (!begin())
        return std::nullopt;
    // Station by station, so each batch is a range of the (station, time) index.
    const auto names = distinctStations("samples");
    if (!names)
        return std::nullopt;
    int total = 0;
    for (const std::string& station : *names) {
        if (total >= maxRows)
            break;
        if (!ready(m_db, m_deleteBatch, kDeleteBatch))
            return failed("write");
        m_deleteBatch.bind(1, station);
        m_deleteBatch.bind(2, cutoffMs);
        m_deleteBatch.bind(3, std::int64_t{maxRows - total});
        if (!runOnce(m_db, m_deleteBatch))
            return failed("write");
        // changes() counts the rows deleted by this DELETE alone.
        total += static_cast<int>(m_db.changes());
    }
    return total;
}

// Pages by seq: the caller passes the last seq it received as afterSeq to get the next page. The
// writer's own connection also sees rows it has not yet committed.
std::optional<std::vector<LevelRecord>> Store::waitingSamples(std::int64_t afterSeq, int limit)
{
    if (!ready(m_db, m_waitingSamples, kWaitingSamples))
        return failed(access());
    m_waitingSamples.bind(1, afterSeq);
    m_waitingSamples.bind(2, std::int64_t{limit});
    std::vector<LevelRecord> rows;
    if (!readRows(m_db, m_waitingSamples, rows, levelRow))
        return failed(access());
    return rows;
}

std::optional<std::vector<IntervalRecord>> Store::waitingIntervals(std::int64_t afterSeq, int limit)
{
    if (!ready(m_db, m_waitingIntervals, kWaitingIntervals))
        return failed(access());
    m_waitingIntervals.bind(1, afterSeq);
    m_waitingIntervals.bind(2, std::int64_t{limit});
    std::vector<IntervalRecord> rows;
    if (!readRows(m_db, m_waitingIntervals, rows, intervalRow))
        return failed(access());
    return rows;
}

std::optional<std::int64_t> Store::waitingCount(OutboxKind kind)
{
    // A local statement, prepared on each call and finalized on return.
    SqliteStatement s;
    const char* sql = kind == OutboxKind::Level ? "SELECT count(*) FROM samples WHERE published = 0"
                                                : "SELECT count(*) FROM intervals WHERE published = 0";
    if (!m_db.prepare(s, sql))
        return failed(access());
    if (s.step() != SqliteStatement::Step::Row) {
        m_db.fail();
        return failed(access());
    }
    return s.int64(0);
}

std::optional<PublishState> Store::publishState(OutboxRef ref)
{
    SqliteStatement s;
    const char* sql = ref.kind == OutboxKind::Level ? "SELECT published FROM samples WHERE seq = ?1"
                                                    : "SELECT published FROM intervals WHERE seq = ?1";
    if (!m_db.prepare(s, sql))
        return failed(access());
    s.bind(1, ref.seq);
    const auto step = s.step();
    if (step == SqliteStatement::Step::Error) {
        m_db.fail();
        return failed(access());
    }
    // A missing row is no SQLite error, so the message is set directly rather than through fail().
    if (step == SqliteStatement::Step::Done) {
        m_error = "The store " + m_path + " holds no row " + std::to_string(ref.seq) + ".";
        return std::nullopt;
    }
    if (s.isNull(0))
        return PublishState::NoBroker;
    return s.int64(0) == 0 ? PublishState::Waiting : PublishState::Published;
}

// The table name is spliced into the SQL because SQLite cannot bind names; the callers pass only
// "samples" or "intervals". Each recursive step looks for the smallest station above the previous
// one. For rows A, A, B the steps give A, then B, then NULL, which ends the recursion; the result
// is A, B. An empty table gives NULL at once, and so no rows.
std::optional<std::vector<std::string>> Store::distinctStations(const char* table)
{
    // Walks the (station, time) index from one station to the next: one seek per station,
    // however many rows each holds.
    const std::string t = table;
    const std::string sql = "WITH RECURSIVE s(name) AS (SELECT min(station) FROM " + t
                          + " UNION ALL SELECT (SELECT min(station) FROM " + t
                          + " WHERE station > s.name) FROM s WHERE s.name IS NOT NULL)"
                            " SELECT name FROM s WHERE name IS NOT NULL";
    SqliteStatement s;
    if (!m_db.prepare(s, sql))
        return failed(access());
    std::vector<std::string> names;
    if (!readRows(m_db, s, names, [](const SqliteStatement& row) { return row.text(0); }))
        return failed(access());
    return names;
}

std::optional<std::vector<std::string>> Store::stations()
{
    const auto samples = distinctStations("samples");
    if (!samples)
        return std::nullopt;
    const auto intervals = distinctStations("intervals");
    if (!intervals)
        return std::nullopt;
    // The set merges both lists, sorted and without duplicates.
    std::set<std::string> all(samples->begin(), samples->end());
    all.insert(intervals->begin(), intervals->end());
    return std::vector<std::string>(all.begin(), all.end());
}

bool Store::forEachSample(const std::string& station, EpochMs fromMs, EpochMs toMs,
                          const std::function<bool(const LevelRecord&)>& visit)
{
    // The range is half-open, fromMs <= time_ms < toMs, so adjacent ranges never share a row.
    SqliteStatement s;
    if (!m_db.prepare(s, kSamplesInRange))
        return fail(access());
    s.bind(1, station);
    s.bind(2, fromMs);
    s.bind(3, toMs);
    // visitRows has already captured the connection's error on failure; fail() adds the sentence
    // naming the file.
    return visitRows(m_db, s, visit, levelRow) || fail(access());
}

bool Store::forEachInterval(const std::string& station, EpochMs fromMs, EpochMs toMs,
                            const std::function<bool(const IntervalRecord&)>& visit)
{
    SqliteStatement s;
    if (!m_db.prepare(s, kIntervalsInRange))
        return fail(access());
    s.bind(1, station);
    s.bind(2, fromMs);
    s.bind(3, toMs);
    // As with samples, the range applies to start_ms and is half-open.
    return visitRows(m_db, s, visit, intervalRow) || fail(access());
}

}  // namespace slm
