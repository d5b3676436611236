/*
 * Wraps one SQLite connection, its prepared statements and its transactions in types that release
 * them on destruction; a failing prepare, bind, step or exec throws ServerError with SQLite's
 * message. A Statement is bound from parameter 1, then stepped, and read by column from 0 while
 * step returns true. Row ids and change counts belong to the connection, so callers sharing it
 * must read them before another command writes.
 */
#include "server/core/Database.h"

#include <sqlite3.h>

#include "server/core/ServerError.h"

namespace server {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw ServerError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        fail(db_, "prepare");
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound and destroyed
    // before step.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }
bool Statement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::columnText(int column) const {
    // The text is fetched before its size because the fetch may convert the value, and the size
    // must be that of the converted text. NULL becomes an empty string; columnIsNull tells the two
    // apart.
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

Database::Database(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = "cannot open " + file.string();
        if (db_) message += std::string(": ") + sqlite3_errmsg(db_);
        // A failed open usually still hands back a handle, which must be closed, but only after
        // its message has been read.
        sqlite3_close(db_);
        db_ = nullptr;
        throw ServerError(message);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // NORMAL is durable at every checkpoint in WAL mode and never corrupts the file.
    exec("PRAGMA synchronous=NORMAL");
    // SQLite does not enforce foreign keys by default, and the setting holds per connection.
    exec("PRAGMA foreign_keys=ON");
    // SQLite answers a refused switch to WAL with the mode still in force, not with an error, so
    // the mode is read back.
    Statement check(db_, "PRAGMA journal_mode");
    if (!check.step() || check.columnText(0) != "wal") {
        throw ServerError("the database " + file.string() + " does not support WAL mode");
    }
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(std::string_view sql) {
    char* error = nullptr;
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw ServerError("sql: " + message);
    }
}

int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

// IMMEDIATE takes the write lock at the start, so a transaction that reads first cannot fail later
// when it begins to write. BEGIN does not nest: a second Transaction on the same connection
// throws.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const ServerError&) {
            // The connection already ended the transaction (e.g. after a failed COMMIT).
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    // Set only once COMMIT has succeeded: when it throws, done_ stays false and the destructor
    // attempts the rollback.
    done_ = true;
}

} // namespace server
