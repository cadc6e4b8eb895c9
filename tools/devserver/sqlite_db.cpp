/*
 * Turns SQLite's C calls into objects that throw SqlError on failure and release their handles in
 * destructors. Database owns the connection and hands out Statements, which are bound, stepped and
 * then read column by column, while Transaction brackets several of them. The connection does no
 * locking of its own, so callers hold Database::mutex() for as long as they use it. Statements
 * must be gone before their Database, because SQLite refuses to close a connection that still has
 * them.
 */
#include "sqlite_db.h"

namespace devserver {

namespace {

// Call this straight after the failing call, since sqlite3_errmsg describes only the latest one on
// the connection.
[[noreturn]] void raise(sqlite3 *db, const char *what)
{
    throw SqlError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

} // namespace

Statement::Statement(sqlite3 *db, std::string_view sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        raise(db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Finalizing a null statement does nothing, so only the new owner releases it.
    other.m_stmt = nullptr;
}

Statement &Statement::bindInteger(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        raise(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        raise(m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may pass temporaries.
    if (sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
        != SQLITE_OK)
        raise(m_db, "bind");
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &blob)
{
    if (sqlite3_bind_blob64(
            m_stmt, index, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        raise(m_db, "bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        raise(m_db, "bind");
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raise(m_db, "step");
}

void Statement::run()
{
    while (step()) { }
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string Statement::text(int column) const
{
    // Fetch the text before its byte count, as the fetch may convert the value and change its
    // length. NULL reads as an empty string; isNull() tells them apart.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

QByteArray Statement::blob(int column) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::Database(const std::string &path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws. The message is copied first because it belongs to that handle.
        sqlite3_close(m_db);
        throw SqlError("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // SQLite leaves foreign keys unenforced unless each connection asks for them.
    exec("PRAGMA foreign_keys = ON");
    if (path != ":memory:")
        exec("PRAGMA journal_mode = WAL");
}

Database::~Database()
{
    sqlite3_close(m_db);
}

void Database::exec(std::string_view sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqlError("exec: " + message);
    }
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

Transaction::Transaction(Database &db) : m_db(db)
{
    // Takes the write lock up front, so contention shows here and not halfway through the work.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        // An exception leaving a destructor would end the program.
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit is still rolled back.
    m_done = true;
}

} // namespace devserver
