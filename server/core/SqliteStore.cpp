/*
 * Runs the store's commands on an SQLite file in WAL mode. The store's constructor creates the
 * file and narrows its mode before connect() opens it; a connection then compiles a statement text
 * once, keeps it in a cache and copies results out completely before returning. begin() records
 * whether the transaction may write, and bind() holds later statements to that. Busy and locked
 * errors from statements become TransientError and others ServerError, so callers can tell a lost
 * race from a real failure. migrate() moves the schema forward one step per transaction.
 */
#include "server/core/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <unordered_map>

#include "server/core/Schema.h"

namespace server {
namespace {

// onBusy applies this as a count of 1 ms sleeps, not as measured time, so the real wait can be
// somewhat longer.
constexpr int kBusyTimeoutMs = 5000;

// Writers queue for the one write lock. SQLite's own busy wait sleeps in steps of up to 100 ms,
// far longer than a command holds the lock; short sleeps hand the lock on at once.
int onBusy(void*, int tries) {
    constexpr int kShortTries = 200; // 200 x 0.1 ms, then 1 ms sleeps up to the time-out
    if (tries < kShortTries) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        return 1;
    }
    // Tries 0 to 199 take about 20 ms together, tries 200 to 5200 sleep 1 ms each, and try 5201
    // gives up. Returning 0 makes SQLite report SQLITE_BUSY, which surfaces as a TransientError.
    if (tries - kShortTries > kBusyTimeoutMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
// 517 & 0xff is 5, SQLITE_BUSY.
bool transient(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The message is taken from the connection's last error, so call this before another SQLite call
// on the same connection can replace it.
[[noreturn]] void fail(sqlite3* db, int code, std::string_view what) {
    std::string message = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (transient(code)) throw TransientError(message);
    throw ServerError(message);
}

// The file holds every account's take-over identity: only the server's user may read it, whatever
// mode an earlier run or an operator left on it.
void restrictFile(const std::filesystem::path& file) {
    // The mode given to open() counts only when the file is created; fchmod() then covers a file
    // that already existed.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw ServerError("cannot open " + file.string() + ": " + std::strerror(errno));
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!ok) throw ServerError("cannot restrict " + file.string() + ": " + std::strerror(errno));
}

// The file may well be absent, so ENOENT is no error. SQLite gives side files it creates later the
// mode of the main database file.
void restrictIfPresent(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT) {
        throw ServerError("cannot restrict " + file.string() + ": " + std::strerror(errno));
    }
}

// A plain handle without a destructor, so copies share one statement. The copy in the connection's
// cache is the one that gets finalized.
struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    std::vector<int> slot; // slot[n] = SQLite's index of "$n+1"
};

class SqliteConnection : public Store::Connection {
public:
    explicit SqliteConnection(const std::filesystem::path& file) {
        setAccess(Access::Write); // until the first begin(): the settings below are not reads
        // Without SQLITE_OPEN_CREATE the file must exist already; restrictFile sees to that.
        // NOMUTEX leaves out SQLite's own locking, so only one thread at a time may use a
        // connection.
        const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = "cannot open " + file.string();
            if (db_) message += std::string(": ") + sqlite3_errmsg(db_);
            // SQLite can hand out a handle even when opening fails, and the destructor does not
            // run for a constructor that throws, so it is closed here. Closing null does nothing.
            sqlite3_close(db_);
            db_ = nullptr;
            throw ServerError(message);
        }
        sqlite3_busy_handler(db_, onBusy, nullptr);
        exec("PRAGMA journal_mode=WAL");
        // NORMAL is durable at every checkpoint in WAL mode and never corrupts the file.
        exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection and ignores it inside a transaction, so it is
        // made here, before the first begin().
        exec("PRAGMA foreign_keys=ON");
        // A refused change of journal mode is not reported as an error; the mode in force has to
        // be read back.
        Rows mode = query("PRAGMA journal_mode", {});
        if (mode.empty() || mode[0].text(0) != "wal") {
            throw ServerError("the database " + file.string() + " does not support WAL mode");
        }
    }

    ~SqliteConnection() override {
        // Statements go first: sqlite3_close() refuses to close a connection that still has
        // unfinalized ones.
        for (auto& [text, prepared] : cache_) sqlite3_finalize(prepared.stmt);
        sqlite3_close(db_);
    }

    // For SQL without parameters or results; it may hold several statements, as a migration step
    // can. It goes past the cache and past the read-only check in bind().
    void exec(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = "sql: " + std::string(error ? error : sqlite3_errstr(rc));
            sqlite3_free(error);
            if (transient(rc)) throw TransientError(message);
            throw ServerError(message);
        }
    }

    void begin(Access access) override {
        // Set before BEGIN so that bind() judges the coming statements by this transaction's
        // access and not the previous one's.
        setAccess(access);
        exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void commit() override { exec("COMMIT"); }
    void rollback() override {
        // Fails only when SQLite already ended the transaction itself (e.g. after a failed COMMIT).
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Steps the statement to its end and copies the rows, so no cursor stays open and callers may
    // run further queries while walking the result.
    Rows query(std::string_view sql, SqlParams params) override {
        sqlite3_stmt* stmt = bind(sql, params);
        const auto columns = static_cast<size_t>(sqlite3_column_count(stmt));
        Rows rows(columns);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The statement stays in the cache, so it must be reset even on failure; otherwise
                // it could not be bound again.
                sqlite3_reset(stmt);
                fail(db_, rc, "step");
            }
            for (size_t c = 0; c < columns; ++c) {
                const int column = static_cast<int>(c);
                // The text is fetched before its size, because this call may convert the value and
                // the size must be that of the converted text. The integer 42 arrives as "42"; a
                // null pointer means SQL NULL and is recorded as such.
                const auto* text = sqlite3_column_text(stmt, column);
                const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
                rows.add(text ? std::string(reinterpret_cast<const char*>(text), size) : std::string(), text == nullptr);
            }
        }
        sqlite3_reset(stmt);
        return rows;
    }

    // The count is that of the latest INSERT, UPDATE or DELETE; other statements leave the earlier
    // number in place.
    int64_t run(std::string_view sql, SqlParams params) override {
        query(sql, params);
        return sqlite3_changes64(db_);
    }

private:
    sqlite3_stmt* bind(std::string_view sql, SqlParams params) {
        Prepared& prepared = prepare(sql);
        // Refuses a wrong number of values up front; a parameter left unbound would silently be
        // NULL.
        if (prepared.slot.size() != params.size()) {
            throw ServerError("statement wants " + std::to_string(prepared.slot.size()) + " parameters: " + std::string(sql));
        }
        sqlite3_stmt* stmt = prepared.stmt;
        sqlite3_clear_bindings(stmt);
        size_t n = 0;
        for (const auto& param : params) {
            const int index = prepared.slot[n++];
            int rc = SQLITE_OK;
            switch (param.kind()) {
            case SqlParam::Kind::Null: rc = sqlite3_bind_null(stmt, index); break;
            case SqlParam::Kind::Integer: rc = sqlite3_bind_int64(stmt, index, param.integer()); break;
            case SqlParam::Kind::Real: rc = sqlite3_bind_double(stmt, index, param.real()); break;
            case SqlParam::Kind::Text:
                // SQLITE_TRANSIENT makes SQLite copy the text, since the cached statement keeps
                // its bindings after the caller's strings are gone.
                rc = sqlite3_bind_text64(stmt, index, param.text().data(), param.text().size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            if (rc != SQLITE_OK) fail(db_, rc, "bind");
        }
        // Commands that only read must not change anything behind the caller's back.
        if (!writable() && !sqlite3_stmt_readonly(stmt)) {
            // Thrown before the first step, so the statement has changed nothing yet.
            throw ServerError("a change in a read transaction: " + std::string(sql));
        }
        return stmt;
    }

    // The cache key is the exact SQL text, so values belong in parameters: text with values
    // written into it would add an entry for each value. Growth of the map does not move its
    // elements, so the returned reference stays valid.
    Prepared& prepare(std::string_view sql) {
        const std::string key(sql);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        Prepared prepared;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &prepared.stmt, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, "prepare");
        // "$n" is a named parameter to SQLite; look each one up so "$2" may appear before "$1".
        const int count = sqlite3_bind_parameter_count(prepared.stmt);
        // For "SET a = $2 WHERE id = $1" SQLite numbers "$2" as 1 and "$1" as 2, so slot becomes
        // {2, 1} and the first value goes to index 2. A repeated "$1" has one index and needs one
        // value.
        for (int n = 1; n <= count; ++n) {
            const int index = sqlite3_bind_parameter_index(prepared.stmt, ("$" + std::to_string(n)).c_str());
            if (index == 0) {
                // Not in the cache yet, so the destructor would never finalize it.
                sqlite3_finalize(prepared.stmt);
                throw ServerError("statement parameters must be $1..$" + std::to_string(count) + ": " + key);
            }
            prepared.slot.push_back(index);
        }
        return cache_.emplace(key, prepared).first->second;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Prepared> cache_;
};

} // namespace

SqliteStore::SqliteStore(const std::filesystem::path& dataDir) : file_(dataDir / kFileName) {
    restrictFile(file_);
    restrictIfPresent(file_.string() + "-wal");
    restrictIfPresent(file_.string() + "-shm");
}

std::unique_ptr<Store::Connection> SqliteStore::connect() { return std::make_unique<SqliteConnection>(file_); }

// user_version counts the steps already applied, so steps[version] is the next one. With three
// steps and version 1, the passes apply steps[1] and steps[2], and the third pass finds nothing
// left.
void SqliteStore::migrate() {
    const auto steps = migrations();
    for (size_t step = 0;; ++step) {
        bool done = false;
        transact(Access::Write, [&](Session& db) {
            // Read inside the write lock: another server may have migrated meanwhile.
            const auto version = static_cast<size_t>(db.query("PRAGMA user_version", {})[0].integer(0));
            if (version > steps.size()) {
                throw ServerError("the database has schema version " + std::to_string(version) +
                                  ", newer than this server's " + std::to_string(steps.size()));
            }
            if (version == steps.size()) {
                done = true;
                return;
            }
            // exec() is not part of Session. The cast relies on connect() handing out nothing but
            // SqliteConnection objects.
            auto& connection = static_cast<SqliteConnection&>(db);
            connection.exec(steps[version].sqlite);
            connection.exec("PRAGMA user_version = " + std::to_string(version + 1));
        });
        if (done) return;
        // From version 0 it takes one pass per step and one more to see the end. Getting past that
        // means the version is not advancing, and the loop must stop.
        if (step > steps.size()) throw ServerError("the schema did not reach version " + std::to_string(steps.size()));
    }
}

// An empty result means that neither check found anything. integrity_check answers with a single
// "ok" row when it finds no problem; foreign_key_check gives a row per violation, with the
// referring table first.
std::string SqliteStore::storageProblems() {
    std::string problems;
    transact(Access::Read, [&](Session& db) {
        // Cleared inside the transaction, so that a repeated run would not list the same findings
        // twice.
        problems.clear();
        for (const auto& row : db.query("PRAGMA integrity_check")) {
            if (row.text(0) != "ok") problems += row.text(0) + "\n";
        }
        for (const auto& row : db.query("PRAGMA foreign_key_check")) {
            problems += "dangling reference in " + row.text(0) + "\n";
        }
    });
    return problems;
}

} // namespace server
