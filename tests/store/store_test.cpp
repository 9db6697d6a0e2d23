/*
 * Tests the SQLite-backed Store end to end: opening as writer or reader, schema versions and
 * migrations, the publish outbox, batched retention, range queries, and durability after a killed
 * writer or a full disk. Each test builds its stores in a fresh TempDir through the helpers below
 * and appends rows with a PublishState. It then checks them through Store's own queries or, for
 * the on-disk layout, with plain SQLite. A reader sees a writer's rows only once the writer has
 * called commit(), which is why most tests commit before reading through another handle.
 */
#include "store/store.h"

#include "e2e/process.h"
#include "support/private_tmpfs.h"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace slm {
namespace {

using test::TempDir;

// Seq is left 0 because the store assigns it: appendSample returns 1, 2, 3 for the first three
// rows of a new store. Offset 3600, unit dBA and rate 1.0 are fixed; only station, time and level
// vary.
LevelRecord sample(const std::string& station, EpochMs timeMs, double level = 60.0)
{
    return LevelRecord{0, station, timeMs, 3600, level, "dBA", 1.0};
}

IntervalRecord interval(const std::string& station, EpochMs startMs)
{
    // Field order follows the intervals columns: start, seconds 60, count 60, unit, then leq, max,
    // min, l10, l90.
    return IntervalRecord{0, station, startMs, 60, 60, "dBA", 63.2, 70.1, 55.5, 66.0, 57.0};
}

std::unique_ptr<Store> writer(const std::string& path)
{
    // EXPECT rather than ASSERT, so a failed open is reported and a null pointer returned; callers
    // that go on using the store ASSERT_TRUE it first.
    StoreOpenResult r = Store::openWriter(path);
    EXPECT_TRUE(r.ok()) << r.message;
    return std::move(r.store);
}

// Collects the seqs of station's samples in the order forEachSample visits them, from inclusive
// and to exclusive; the callback returns true so the whole range is walked, and the defaults cover
// every non-negative time.
std::vector<std::int64_t> seqsOf(Store& store, const std::string& station, EpochMs from = 0, EpochMs to = INT64_MAX)
{
    std::vector<std::int64_t> seqs;
    EXPECT_TRUE(store.forEachSample(station, from, to, [&](const LevelRecord& r) {
        seqs.push_back(r.seq);
        return true;
    })) << store.error();
    return seqs;
}

// The tables as the README documents them, read with SQLite alone: what other programs see.
TEST(Store, WritesTheDocumentedTables)
{
    TempDir dir;
    const std::string path = dir.file("noise.sqlite");
    {
        auto store = writer(path);
        ASSERT_TRUE(store);
        // The three states land in the published column as NULL for NoBroker, 0 for Waiting and 1
        // for Published, as the expected rows below show.
        EXPECT_EQ(store->appendSample(LevelRecord{0, "north", 1796735109123, 3600, 62.4, "dBA", 0.1}, PublishState::NoBroker), 1);
        EXPECT_EQ(store->appendSample(sample("north", 1796735109223), PublishState::Waiting), 2);
        EXPECT_EQ(store->appendSample(sample("north", 1796735109323), PublishState::Published), 3);
        IntervalRecord i = interval("north", 1796735100000);
        // A NaN statistic is stored as SQL NULL, the "NULL" in the l90 column below.
        i.l90 = std::nan("");
        EXPECT_EQ(store->appendInterval(i, PublishState::Waiting), 1);
        EXPECT_TRUE(store->commit()) << store->error();
    }
    // Read-only and through SQLite directly, so the check does not depend on Store's own readers.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto rows = [&](const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const auto* t = sqlite3_column_text(s, c);
                // Columns are joined with "|", and a NULL column becomes the text NULL, so one row
                // compares as one string.
                row += (c ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL"));
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    };
    EXPECT_EQ(rows("SELECT value FROM meta WHERE key = 'schema_version'"), std::vector<std::string>{"1"});
    // WAL journaling is what lets readers read while the writer holds an open transaction.
    EXPECT_EQ(rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(rows("SELECT seq, station, time_ms, utc_offset_s, level, unit, rate, published FROM samples ORDER BY seq"),
              (std::vector<std::string>{"1|north|1796735109123|3600|62.4|dBA|0.1|NULL",
                                        "2|north|1796735109223|3600|60.0|dBA|1.0|0",
                                        "3|north|1796735109323|3600|60.0|dBA|1.0|1"}));
    EXPECT_EQ(rows("SELECT seq, station, start_ms, seconds, count, unit, leq, max, min, l10, l90, published FROM intervals"),
              std::vector<std::string>{"1|north|1796735100000|60|60|dBA|63.2|70.1|55.5|66.0|NULL|0"});
    sqlite3_close(db);
}

TEST(Store, ANewerVersionIsRefusedAndLeftAlone)
{
    TempDir dir;
    const std::string path = dir.file("newer.sqlite");
    // A schema with version 2 has one migration step, which here changes nothing; opening a new
    // file with it yields a store at version 2.
    const StoreSchema v2{2, {[](SqliteDb&) { return true; }}};
    {
        StoreOpenResult r = Store::openWriter(path, v2);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.store->schemaVersion(), 2);
    }
    // The default schema knows only version 1, so both a writer and a reader refuse the version-2
    // file, naming the path and the version found.
    for (const bool asWriter : {true, false}) {
        const StoreOpenResult r = asWriter ? Store::openWriter(path) : Store::openReader(path);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, StoreOpenError::NewerVersion);
        EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
        EXPECT_NE(r.message.find("schema version 2"), std::string::npos) << r.message;
    }
    // A reader built with the same version-2 schema accepts the file, so the refusals above left
    // it unchanged.
    EXPECT_TRUE(Store::openReader(path, v2).ok());
}

TEST(Store, MigrationsBringAnOlderStoreForwardAllOrNothing)
{
    TempDir dir;
    const std::string path = dir.file("old.sqlite");
    {
        auto store = writer(path);
        ASSERT_TRUE(store);
        store->appendSample(sample("north", 1000), PublishState::Waiting);
    }
    // A step that changes the store and then fails leaves no trace.
    const StoreSchema failing{2, {[](SqliteDb& db) { return db.exec("CREATE TABLE extra(x INTEGER)") && false; }}};
    // The step creates a table and then returns false; the open fails, and the check below sees
    // version 1 still in place, so the table went with the rollback.
    StoreOpenResult refused = Store::openWriter(path, failing);
    EXPECT_EQ(refused.error, StoreOpenError::Failed);
    EXPECT_NE(refused.message.find("from schema version 1 to 2"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find(path), std::string::npos) << refused.message;
    EXPECT_EQ(Store::openReader(path).store->schemaVersion(), 1);

    // A reader does not bring a store forward.
    int calls[2] = {0, 0};
    // Two steps: the first brings version 1 to 2, the second 2 to 3. The counters show how often
    // each one runs.
    const StoreSchema v3{3,
                         {[&](SqliteDb& db) { ++calls[0]; return db.exec("CREATE TABLE extra(x INTEGER)"); },
                          [&](SqliteDb&) { ++calls[1]; return true; }}};
    // Refused outright and no step runs, since both counters are still 0 before the writer opens.
    EXPECT_EQ(Store::openReader(path, v3).error, StoreOpenError::NotAStore);
    {
        StoreOpenResult r = Store::openWriter(path, v3);
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.store->schemaVersion(), 3);
        // The row appended before the migrations survives them with its seq.
        EXPECT_EQ(seqsOf(*r.store, "north"), std::vector<std::int64_t>{1});
    }
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    // Already at version 3, so reopening runs no step.
    ASSERT_TRUE(Store::openWriter(path, v3).ok());
    EXPECT_EQ(calls[0], 1);  // not again
    // A new store is made at version 1 and brought forward by the same steps.
    ASSERT_TRUE(Store::openWriter(dir.file("new.sqlite"), v3).ok());
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 2);
}

TEST(Store, FilesThatAreNoStoreAreRefusedByName)
{
    TempDir dir;
    const std::string text = dir.file("notes.txt");
    { std::ofstream(text) << "TQ710 Sound Level Meter SamplingRate:1.0;\r\n"; }
    for (const bool asWriter : {true, false}) {
        const StoreOpenResult r = asWriter ? Store::openWriter(text) : Store::openReader(text);
        EXPECT_EQ(r.error, StoreOpenError::NotAStore);
        EXPECT_NE(r.message.find(text), std::string::npos) << r.message;
    }
    // The refused opens left the text file byte for byte as it was.
    EXPECT_EQ(test::readWholeFile(text), "TQ710 Sound Level Meter SamplingRate:1.0;\r\n");

    // A reader does not create a missing file; the message carries the system's error text after
    // the path.
    const StoreOpenResult missing = Store::openReader(dir.file("missing.sqlite"));
    EXPECT_EQ(missing.error, StoreOpenError::Failed);
    EXPECT_NE(missing.message.find(dir.file("missing.sqlite") + ": No such file or directory"), std::string::npos) << missing.message;
    EXPECT_FALSE(test::fileExists(dir.file("missing.sqlite")));

    const StoreOpenResult noFolder = Store::openWriter(dir.file("nowhere/x.sqlite"));
    EXPECT_EQ(noFolder.error, StoreOpenError::Failed);
    // The error names path plus ".lock": the writer first makes a lock file beside the store, and
    // that fails when the folder is missing.
    EXPECT_NE(noFolder.message.find(dir.file("nowhere/x.sqlite.lock")), std::string::npos) << noFolder.message;
}

TEST(Store, OneWriterAtATimeWhileReadersRead)
{
    TempDir dir;
    const std::string path = dir.file("shared.sqlite");
    auto first = writer(path);
    ASSERT_TRUE(first);
    first->appendSample(sample("north", 1000), PublishState::NoBroker);
    ASSERT_TRUE(first->commit());

    // Even within the same process a second writer is refused, and the message names the holder's
    // process id.
    const StoreOpenResult second = Store::openWriter(path);
    EXPECT_EQ(second.error, StoreOpenError::InUse);
    EXPECT_NE(second.message.find(path), std::string::npos) << second.message;
    EXPECT_NE(second.message.find("process " + std::to_string(::getpid())), std::string::npos) << second.message;

    StoreOpenResult reader = Store::openReader(path);
    ASSERT_TRUE(reader.ok()) << reader.message;
    EXPECT_EQ(seqsOf(*reader.store, "north"), std::vector<std::int64_t>{1});
    // The writer's open transaction is its own until committed; the reader is not blocked.
    first->appendSample(sample("north", 2000), PublishState::NoBroker);
    // The second row is appended but not committed, so the reader still sees only seq 1.
    EXPECT_EQ(seqsOf(*reader.store, "north"), std::vector<std::int64_t>{1});
    ASSERT_TRUE(first->commit());
    EXPECT_EQ(seqsOf(*reader.store, "north"), (std::vector<std::int64_t>{1, 2}));
    // Appending through a reader fails, and error() says the store is reading only.
    EXPECT_FALSE(reader.store->appendSample(sample("north", 3000), PublishState::NoBroker));
    EXPECT_NE(reader.store->error().find("reading only"), std::string::npos);

    // Dropping the first writer releases the lock, so a new writer can open.
    first.reset();
    EXPECT_TRUE(Store::openWriter(path).ok());
}

TEST(Store, TheOutboxGivesWaitingRowsInSeqOrder)
{
    TempDir dir;
    auto store = writer(dir.file("outbox.sqlite"));
    ASSERT_TRUE(store);
    // Rows alternate north/south with times falling from 6000 to 1000 while seqs rise from 1 to 6;
    // the Waiting ones are seqs 1, 3, 5 and 6.
    const PublishState states[] = {PublishState::Waiting, PublishState::Published, PublishState::Waiting,
                                   PublishState::NoBroker, PublishState::Waiting, PublishState::Waiting};
    for (int i = 0; i < 6; ++i)
        store->appendSample(sample(i % 2 ? "south" : "north", 1000 * (6 - i)), states[i]);
    store->appendInterval(interval("north", 0), PublishState::Waiting);

    auto seqs = [](const std::vector<LevelRecord>& rows) {
        std::vector<std::int64_t> s;
        for (const auto& r : rows)
            s.push_back(r.seq);
        return s;
    };
    EXPECT_EQ(seqs(*store->waitingSamples(0, 10)), (std::vector<std::int64_t>{1, 3, 5, 6}));
    // With 1 and 2 the list starts after seq 1 and stops at two rows: 3 and 5.
    EXPECT_EQ(seqs(*store->waitingSamples(1, 2)), (std::vector<std::int64_t>{3, 5}));
    // Seq 1 comes first although its time, 6000, is the latest: the outbox is ordered by seq, not
    // by time.
    EXPECT_EQ(store->waitingSamples(0, 1)->front(), (LevelRecord{1, "north", 6000, 3600, 60.0, "dBA", 1.0}));
    EXPECT_EQ(store->waitingCount(OutboxKind::Level), 4);

    EXPECT_TRUE(store->markPublished({OutboxKind::Level, 3}));
    // Marking a NoBroker row succeeds but leaves it NoBroker, as publishState shows below.
    EXPECT_TRUE(store->markPublished({OutboxKind::Level, 4}));  // recorded without a broker: stays NULL
    EXPECT_EQ(seqs(*store->waitingSamples(0, 10)), (std::vector<std::int64_t>{1, 5, 6}));
    EXPECT_EQ(store->publishState({OutboxKind::Level, 3}), PublishState::Published);
    EXPECT_EQ(store->publishState({OutboxKind::Level, 4}), PublishState::NoBroker);
    // Intervals have an outbox of their own, counted apart from the samples.
    EXPECT_EQ(store->waitingIntervals(0, 10)->size(), 1u);
    EXPECT_TRUE(store->markPublished({OutboxKind::Interval, 1}));
    EXPECT_EQ(store->waitingCount(OutboxKind::Interval), 0);
}

TEST(Store, RetentionDeletesOldRowsInBatchesButNeverOneThatWaits)
{
    TempDir dir;
    auto store = writer(dir.file("retention.sqlite"));
    ASSERT_TRUE(store);
    // Old rows (before 10000) of two stations: published, without broker, and waiting.
    struct Row {
        const char* station;
        EpochMs time;
        PublishState state;
    };
    // Seqs 1 to 7 in order. Before 10000 and not waiting are seqs 1, 3, 4 and 5; seq 2 waits, and
    // 6 and 7 are not older than the cutoff.
    const Row rows[] = {
        {"north", 1000, PublishState::Published}, {"north", 2000, PublishState::Waiting},
        {"north", 3000, PublishState::NoBroker},  {"south", 1500, PublishState::Published},
        {"south", 2500, PublishState::Published}, {"north", 10000, PublishState::Published},
        {"south", 20000, PublishState::NoBroker},
    };
    for (const Row& r : rows)
        store->appendSample(sample(r.station, r.time), r.state);
    store->appendInterval(interval("north", 0), PublishState::Published);
    ASSERT_TRUE(store->commit());

    // Four deletable rows in batches of two: 2, then 2, then 0 once none are left.
    EXPECT_EQ(store->deleteSamplesBefore(10000, 2), 2);
    EXPECT_EQ(store->deleteSamplesBefore(10000, 2), 2);
    EXPECT_EQ(store->deleteSamplesBefore(10000, 2), 0);
    ASSERT_TRUE(store->commit());
    // Seq 6 at exactly 10000 stays, so the cutoff is exclusive; waiting seq 2 stays too.
    EXPECT_EQ(seqsOf(*store, "north"), (std::vector<std::int64_t>{2, 6}));
    EXPECT_EQ(seqsOf(*store, "south"), std::vector<std::int64_t>{7});
    int intervals = 0;
    // deleteSamplesBefore leaves intervals alone, so the interval starting at time 0 is still
    // there.
    store->forEachInterval("north", INT64_MIN, INT64_MAX, [&](const IntervalRecord&) { return ++intervals, true; });
    EXPECT_EQ(intervals, 1);

    // Once acknowledged, the waiting row goes too.
    store->markPublished({OutboxKind::Level, 2});
    // Now published, seq 2 is the one old row left to delete.
    EXPECT_EQ(store->deleteSamplesBefore(10000, 100), 1);
    EXPECT_EQ(seqsOf(*store, "north"), std::vector<std::int64_t>{6});
}

TEST(Store, SeqsAreNeverReusedAfterDeletion)
{
    TempDir dir;
    const std::string path = dir.file("seq.sqlite");
    {
        auto store = writer(path);
        for (int i = 0; i < 3; ++i)
            store->appendSample(sample("north", 1000 + i), PublishState::Published);
        EXPECT_EQ(store->deleteSamplesBefore(10000, 10), 3);
    }
    auto store = writer(path);
    // The three deleted seqs are not handed out again, even after the store is closed and
    // reopened.
    EXPECT_EQ(store->appendSample(sample("north", 5000), PublishState::Waiting), 4);
}

TEST(Store, RangeQueriesByStationFromInclusiveToExclusive)
{
    TempDir dir;
    auto store = writer(dir.file("range.sqlite"));
    ASSERT_TRUE(store);
    // Out of time order on purpose (a clock set back): the query orders by time.
    for (const EpochMs t : {3000, 1000, 2000, 4000})
        store->appendSample(sample("north", t, static_cast<double>(t) / 100), PublishState::NoBroker);
    store->appendSample(sample("south", 2000), PublishState::NoBroker);
    store->appendInterval(interval("east", 0), PublishState::NoBroker);
    ASSERT_TRUE(store->commit());

    // east has only an interval yet is listed: stations come from both tables, sorted by name.
    EXPECT_EQ(store->stations(), (std::vector<std::string>{"east", "north", "south"}));
    std::vector<double> levels;
    ASSERT_TRUE(store->forEachSample("north", 1000, 4000, [&](const LevelRecord& r) {
        levels.push_back(r.level);
        return true;
    }));
    // The range [1000, 4000) gives levels 10, 20, 30 in time order; the row at 4000 is excluded.
    EXPECT_EQ(levels, (std::vector<double>{10, 20, 30}));
    // The one-millisecond range [2000, 2001) matches only seq 3, time 2000.
    EXPECT_EQ(seqsOf(*store, "north", 2000, 2001), std::vector<std::int64_t>{3});
    EXPECT_TRUE(seqsOf(*store, "north", 4001, 9000).empty());
    EXPECT_TRUE(seqsOf(*store, "nobody").empty());
    int visited = 0;
    // The callback returns true, then false on the second row; the walk stops there, yet
    // forEachSample still reports success.
    ASSERT_TRUE(store->forEachSample("north", 0, 9000, [&](const LevelRecord&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2);
}

// A writer killed outright (power cut, kill -9) loses nothing it committed, leaves no lock
// behind, and its waiting rows are still waiting.
TEST(Store, AKilledWriterLosesNothingCommitted)
{
    TempDir dir;
    const std::string path = dir.file("crash.sqlite");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        StoreOpenResult r = Store::openWriter(path);
        if (!r.ok())
            ::_exit(1);
        // n counts rows appended; after each commit it is a multiple of 25 and is sent as the
        // number committed.
        for (std::int64_t n = 0;;) {
            for (int i = 0; i < 25; ++i, ++n)
                r.store->appendSample(sample("north", n * 100), PublishState::Waiting);
            if (!r.store->commit())
                ::_exit(2);
            // Tell the parent how many rows are committed.
            if (::write(fds[1], &n, sizeof n) != sizeof n)
                ::_exit(3);
        }
    }
    ::close(fds[1]);
    std::int64_t committed = 0;
    // Reads counts until 2000 rows are known committed, then kills the child mid-work.
    while (committed < 2000 && ::read(fds[0], &committed, sizeof committed) == sizeof committed) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Counts sent before the kill but not yet read.
    for (std::int64_t n; ::read(fds[0], &n, sizeof n) == sizeof n;)
        committed = n;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    ASSERT_GE(committed, 2000);

    // Opening a writer again succeeds, so the dead process's lock does not block it.
    StoreOpenResult r = Store::openWriter(path);
    ASSERT_TRUE(r.ok()) << r.message;
    const auto seqs = seqsOf(*r.store, "north");
    // At least every reported row is there, and possibly later committed batches whose count was
    // never sent; seqs run 1, 2, 3… with no gap.
    ASSERT_GE(static_cast<std::int64_t>(seqs.size()), committed);
    for (std::size_t i = 0; i < seqs.size(); ++i)
        ASSERT_EQ(seqs[i], static_cast<std::int64_t>(i + 1));
    // Every row recovered is still Waiting, the outbox starting at seq 1.
    EXPECT_EQ(r.store->waitingCount(OutboxKind::Level), static_cast<std::int64_t>(seqs.size()));
    EXPECT_EQ(r.store->waitingSamples(0, 1)->front().seq, 1);
}

TEST(Store, ADiskFullIsReportedAndCommittedRowsStay)
{
    TempDir dir;
    // The lambda runs against a 256 KiB tmpfs mounted over the test's folder, returning an exit
    // status and the text it builds.
    const auto [status, text] = test::inPrivateTmpfs(dir.path(), "size=256k", [&] {
        const std::string path = dir.file("full.sqlite");
        StoreOpenResult r = Store::openWriter(path);
        if (!r.ok())
            return "open: " + r.message;
        r.store->appendSample(sample("north", 1), PublishState::Waiting);
        if (!r.store->commit())
            return "first commit: " + r.store->error();
        std::string error;
        for (int n = 0; n < 100000 && error.empty(); ++n) {
            // A commit every 100 rows (n = 99, 199, …); the loop stops at the first failed append
            // or commit and keeps that error text.
            if (!r.store->appendSample(sample("north", 2 + n), PublishState::Waiting) || (n % 100 == 99 && !r.store->commit()))
                error = r.store->error();
        }
        r.store.reset();
        StoreOpenResult again = Store::openReader(path);
        // The range [1, 2) selects only the first row, committed before the disk filled.
        const std::string first = again.ok() && !seqsOf(*again.store, "north", 1, 2).empty() ? "kept" : "lost";
        return error + "|" + first;
    });
    // Skipped rather than failed where a private tmpfs cannot be mounted.
    if (status == test::kNoPrivateTmpfs)
        GTEST_SKIP() << "no private tmpfs here";
    ASSERT_EQ(status, 0);
    // The error names the store's path, and the first committed row is still readable.
    EXPECT_EQ(text, "Disk full while accessing " + dir.file("full.sqlite") + ".|kept");
}

}  // namespace
}  // namespace slm
