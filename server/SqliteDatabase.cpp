/*
 * Opens a SQLite file and runs SQL on it, turning error codes into exceptions. A connection owns
 * its prepared statements by slot number; a Statement borrows one, binds values, steps through the
 * rows and leaves it reset for the next use. Guards on the same slot share one underlying
 * statement, so they must not overlap, and a guard must end before its connection does.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

#include "Store.h"

namespace grubtide::server {

SqliteConnection::SqliteConnection(const std::filesystem::path& path, int busyTimeoutMs) {
    // NOMUTEX: the store guarantees one thread per connection at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite can hand back a handle even when opening fails. The constructor throws, so the
    // destructor will not run; the handle is closed here, after its message has been copied.
    if (sqlite3_open_v2(path.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("Cannot open database " + path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    // Statements go first, because sqlite3_close refuses a connection that still has some. Unused
    // slots hold null, which sqlite3_finalize ignores.
    for (sqlite3_stmt* statement : statements_) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
}

void SqliteConnection::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError("Storage error: " + message);
    }
}

sqlite3_stmt* SqliteConnection::Prepared(std::size_t slot, const char* sql) {
    if (slot >= statements_.size()) {
        statements_.resize(slot + 1, nullptr);
    }
    if (statements_[slot] == nullptr) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            Fail("prepare");
        }
        statements_[slot] = statement;
    }
    return statements_[slot];
}

void SqliteConnection::Fail(std::string_view what) const {
    throw StoreError("Storage error (" + std::string(what) + "): " + sqlite3_errmsg(db_));
}

Statement::Statement(SqliteConnection& connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

Statement::~Statement() {
    // A reset alone would keep the old bindings. Its result only repeats the error of the last
    // step, so it is ignored.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound.
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

Statement& Statement::BindOrNull(int index, std::string_view text) {
    if (!text.empty()) {
        return Bind(index, text);
    }
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK) {
        connection_.Fail("bind");
    }
    return *this;
}

bool Statement::Next() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    connection_.Fail("step");
}

void Statement::Run() {
    while (Next()) {
    }
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string Statement::Text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // byte count.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) {
        return {};
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

}  // namespace grubtide::server
