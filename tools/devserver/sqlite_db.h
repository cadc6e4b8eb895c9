#pragma once

// A thin RAII layer over SQLite for the reference backend. Every value reaches SQL through
// bind(); statement text is always a literal of this program.

#include <sqlite3.h>

#include <QByteArray>

#include <concepts>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace devserver {

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    // Parameters count from 1, as in SQLite.
    template <std::integral T> Statement &bind(int index, T value)
    {
        return bindInteger(index, std::int64_t(value));
    }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view text);
    Statement &bind(int index, const std::string &text)
    {
        return bind(index, std::string_view(text));
    }
    Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    Statement &bindBlob(int index, const QByteArray &blob);
    Statement &bindNull(int index);

    // One step; true while a row is available.
    bool step();
    // Steps until done, for statements without rows.
    void run();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Statement &bindInteger(int index, std::int64_t value);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};

class Database {
public:
    // Opens (creating) the file; ":memory:" gives a private in-memory database.
    explicit Database(const std::string &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(m_db, sql); }
    std::int64_t lastInsertId() const;
    int changes() const;

    // The server's handlers run on a thread pool; one connection serves them one at a time.
    std::mutex &mutex() { return m_mutex; }

private:
    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};

// BEGIN IMMEDIATE … COMMIT, rolled back when the scope is left by an exception.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace devserver
