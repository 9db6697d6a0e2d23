#pragma once

#include <functional>
#include <string>
#include <vector>

namespace slm {

class SqliteDb;

// One step that brings a store of version v to v + 1 inside the opening transaction:
// changes tables with db.exec(...); returns false (db.error() says why) to abandon the
// open, which leaves the store as it was.
using StoreMigration = std::function<bool(SqliteDb& db)>;

// The shape of the store this program writes: its version, kept in meta under
// "schema_version", and the steps from every older version. A new store is made at
// version 1 and brought forward by the same steps as an old one, so both end the same.
struct StoreSchema {
    int version = 1;
    // migrations[i] brings version i + 1 to i + 2; version - 1 entries.
    std::vector<StoreMigration> migrations;

    // The schema of this program: version 1.
    static StoreSchema current();
};

// Creates the tables of version 1 in an empty database (inside the caller's transaction).
bool createVersion1(SqliteDb& db);

}  // namespace slm
