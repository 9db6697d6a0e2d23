/*
 * Wraps the SQLite C API in two owning handles. SqliteDb opens a connection, runs or prepares SQL
 * and copies the connection's error into m_error and m_errorCode through fail(). SqliteStatement
 * binds values, steps and reads the columns of one prepared statement. Neither reports errors from
 * step or bind by itself: a caller that gets Step::Error calls SqliteDb::fail() to capture the
 * reason.
 */
#include "store/sqlite_db.h"

#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace slm {

SqliteDb::~SqliteDb()
{
    close();
}

bool SqliteDb::open(const std::string& path, int flags)
{
    close();
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a connection even when it fails, so its message is read
        // from that connection before it is closed; with no connection, only the result code can
        // describe the failure.
        m_errorCode = m_db ? sqlite3_extended_errcode(m_db) : rc;
        m_error = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // Extended result codes are switched on here, so callers mask errorCode() with 0xff to get the
    // primary code.
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void SqliteDb::close()
{
    if (m_db) {
        // Statements still open belong to their owners; close_v2 waits for them.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDb::exec(std::string_view sql)
{
    // sqlite3_exec needs NUL-terminated text, which a string_view does not promise; prepare below
    // passes the length instead.
    const std::string text(sql);
    if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail();
    return true;
}

bool SqliteDb::prepare(SqliteStatement& statement, std::string_view sql, bool persistent)
{
    statement.finalize();
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), flags, &statement.m_stmt, nullptr) != SQLITE_OK)
        return fail();
    return true;
}

bool SqliteDb::fail()
{
    m_errorCode = sqlite3_extended_errcode(m_db);
    m_error = sqlite3_errmsg(m_db);
    return false;
}

std::int64_t SqliteDb::changes() const
{
    return sqlite3_changes64(m_db);
}

std::int64_t SqliteDb::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

SqliteStatement::~SqliteStatement()
{
    finalize();
}

void SqliteStatement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // The bindings are cleared too, so a parameter left unbound in the next run is NULL rather
    // than the previous run's value.
    sqlite3_clear_bindings(m_stmt);
}

void SqliteStatement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::bind(int index, double value)
{
    if (std::isnan(value))
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_double(m_stmt, index, value);
}

void SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end as soon as this returns.
    sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

SqliteStatement::Step SqliteStatement::step()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Error;
    }
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    if (isNull(column))
        return std::numeric_limits<double>::quiet_NaN();
    return sqlite3_column_double(m_stmt, column);
}

std::string SqliteStatement::text(int column) const
{
    const auto* p = sqlite3_column_text(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
             : std::string();
}

}  // namespace slm
