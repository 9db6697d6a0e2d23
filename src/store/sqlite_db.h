#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace slm {

class SqliteStatement;

// One SQLite connection (owned; closed by the destructor). Every failing call leaves
// SQLite's reason in error() (without the file name; Store adds it).
// Not thread-safe: one thread makes every call.
class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // flags: SQLITE_OPEN_* bits.
    bool open(const std::string& path, int flags);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements that return no rows.
    bool exec(std::string_view sql);
    // Prepares one statement; a statement that will be run many times passes persistent.
    bool prepare(SqliteStatement& statement, std::string_view sql, bool persistent = false);

    sqlite3* handle() const { return m_db; }
    // The last failure; SQLite's extended result code in errorCode().
    const std::string& error() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    // Remembers the connection's current error; returns false.
    bool fail();
    std::int64_t changes() const;
    std::int64_t lastInsertRowid() const;

private:
    sqlite3* m_db = nullptr;
    std::string m_error;
    int m_errorCode = 0;
};

// One prepared statement (owned; finalized by the destructor). Bind indexes start at 1,
// column indexes at 0.
class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    void finalize();

    // Rewinds the statement and clears its bindings.
    void reset();
    void bind(int index, std::int64_t value);
    void bind(int index, double value);  // NaN is bound as NULL
    void bind(int index, std::string_view text);
    void bindNull(int index);

    enum class Step { Row, Done, Error };
    Step step();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;  // NULL reads as NaN
    std::string text(int column) const;

private:
    friend class SqliteDb;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace slm
