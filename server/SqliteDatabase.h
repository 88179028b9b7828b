// Thin RAII layer over the SQLite C API: a connection with a cache of prepared statements and a
// statement guard that binds, steps and always resets. It holds no SQL text of its own; every
// statement comes from SqliteStore.cpp. Errors throw StoreError with SQLite's message.
//
// A connection is used by one thread at a time (the store hands them out).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace grubtide::server {

class SqliteConnection {
public:
    // Opens (creating when missing) the database file. `busyTimeoutMs` is how long a statement
    // waits for another process's lock before it fails.
    SqliteConnection(const std::filesystem::path& path, int busyTimeoutMs);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs parameterless SQL (pragmas, schema); for anything with values use Prepared().
    void Execute(const char* sql);

    // The statement for `slot`, prepared from `sql` on first use and cached for the connection's
    // lifetime. The same slot must always be given the same SQL.
    [[nodiscard]] sqlite3_stmt* Prepared(std::size_t slot, const char* sql);

    [[noreturn]] void Fail(std::string_view what) const;

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Binds parameters to a prepared statement, steps it and reads columns. Resets the statement and
// clears its bindings when it goes out of scope, so a cached statement never keeps a lock.
class Statement {
public:
    Statement(SqliteConnection& connection, sqlite3_stmt* statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQL's ?1.
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    // An empty text binds NULL (for optional unique columns).
    Statement& BindOrNull(int index, std::string_view text);

    // Steps once: true when a row is ready to read, false when the statement is done.
    [[nodiscard]] bool Next();
    // Steps to the end, ignoring rows.
    void Run();

    [[nodiscard]] std::int64_t Int(int column) const;
    [[nodiscard]] bool IsNull(int column) const;
    // NULL reads as an empty text.
    [[nodiscard]] std::string Text(int column) const;

private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace grubtide::server
