#include "store/store_schema.h"

#include "store/sqlite_db.h"

namespace slm {

StoreSchema StoreSchema::current()
{
    return StoreSchema{1, {}};
}

bool createVersion1(SqliteDb& db)
{
    // The tables are the contract with other programs (see the README). seq is never
    // reused (AUTOINCREMENT), so a subscriber that drops duplicates by seq never drops a new
    // row after old ones were deleted. The partial indexes hold only the rows waiting for
    // the broker.
    return db.exec(R"sql(
        CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
        INSERT INTO meta(key, value) VALUES('schema_version', '1');
        CREATE TABLE samples(
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            station TEXT NOT NULL,
            time_ms INTEGER NOT NULL,
            utc_offset_s INTEGER NOT NULL,
            level REAL NOT NULL,
            unit TEXT NOT NULL,
            rate REAL NOT NULL,
            published INTEGER);
        CREATE INDEX samples_by_station_time ON samples(station, time_ms);
        CREATE INDEX samples_waiting ON samples(seq) WHERE published = 0;
        CREATE TABLE intervals(
            seq INTEGER PRIMARY KEY AUTOINCREMENT,
            station TEXT NOT NULL,
            start_ms INTEGER NOT NULL,
            seconds INTEGER NOT NULL,
            count INTEGER NOT NULL,
            unit TEXT NOT NULL,
            leq REAL,
            max REAL,
            min REAL,
            l10 REAL,
            l90 REAL,
            published INTEGER);
        CREATE INDEX intervals_by_station_start ON intervals(station, start_ms);
        CREATE INDEX intervals_waiting ON intervals(seq) WHERE published = 0;
    )sql");
}

}  // namespace slm
