/*
 * Runs the store's SQL on PostgreSQL through libpq. Parameterised statements go through query,
 * which prepares each distinct SQL text once per connection and copies the cells out; exec sends
 * plain SQL text. Both hand their results to check, which sorts failures into TransientError,
 * where another try may succeed, and ServerError for the rest. A lost connection is remembered in
 * broken_. migrate uses the same connection class to bring the schema up to date, one step per
 * transaction.
 */
#include "server/core/PostgresStore.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unordered_map>

#include "server/core/Schema.h"

namespace server {
namespace {

// Any fixed number: it names the lock that serialises migrations of servers starting together.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7301202612)";

// Owns one PGresult, so it is cleared even when check throws. Copying is off because two owners
// would clear the same result twice; a null result is fine, as PQclear ignores it.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }

private:
    PGresult* result_;
};

class PostgresConnection : public Store::Connection {
public:
    explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // PQconnectdb hands back an object even for a failed attempt, and it must be finished
            // here: the constructor throws, so the destructor will not run. The message is copied
            // first because its text belongs to the connection.
            PQfinish(conn_);
            conn_ = nullptr;
            // The database may be restarting or briefly out of connections: worth another try.
            throw TransientError("cannot connect to the database: " + message);
        }
        // Keeps server notices (e.g. "relation already exists, skipping") off the server's stderr.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    void exec(const char* sql) {
        Result result(PQexec(conn_, sql));
        check(result.get(), sql);
    }

    // Both modes keep one snapshot for the whole transaction. A write that collides with a row
    // changed since then fails with 40001, which check turns into a TransientError.
    void begin(Access access) override {
        setAccess(access);
        exec(access == Access::Write ? "BEGIN ISOLATION LEVEL REPEATABLE READ"
                                     : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    // Plain READ COMMITTED, for work that must see what others committed while it waited.
    void beginReadCommitted() {
        setAccess(Access::Write);
        exec("BEGIN");
    }
    void commit() override { exec("COMMIT"); }
    // Does not go through check, so a failed ROLLBACK throws nothing; a connection lost here is
    // only marked broken.
    void rollback() override {
        if (broken_) return;
        PQclear(PQexec(conn_, "ROLLBACK"));
        if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
    }
    bool broken() const override { return broken_ || PQstatus(conn_) != CONNECTION_OK; }

    // Also sets lastChanges_, which run returns, so the count belongs to the latest query on this
    // connection.
    Rows query(std::string_view sql, SqlParams params) override {
        const std::string& name = prepare(sql);
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        for (const auto& param : params) {
            switch (param.kind()) {
            // The empty text keeps texts in step with params; the null pointer put into values
            // below is what makes it an SQL NULL.
            case SqlParam::Kind::Null: texts.emplace_back(); break;
            case SqlParam::Kind::Integer: texts.push_back(std::to_string(param.integer())); break;
            case SqlParam::Kind::Real: {
                char buffer[32];
                // 17 significant digits bring a double back exactly. The longest output, such as
                // -1.2345678901234567e-308, has 24 characters and fits the buffer.
                std::snprintf(buffer, sizeof(buffer), "%.17g", param.real());
                texts.emplace_back(buffer);
                break;
            }
            case SqlParam::Kind::Text:
                // Text parameters travel as C strings; PostgreSQL text cannot hold a zero byte anyway.
                if (param.text().find('\0') != std::string_view::npos) throw ServerError("a zero byte in a text value");
                texts.emplace_back(param.text());
                break;
            }
        }
        // The pointers are taken only once texts is complete: a vector that grew would move its
        // strings, and short ones keep their characters inside the object.
        size_t n = 0;
        for (const auto& param : params) {
            values.push_back(param.kind() == SqlParam::Kind::Null ? nullptr : texts[n].c_str());
            ++n;
        }
        Result result(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                     nullptr, 0));
        check(result.get(), sql);
        const int rowCount = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        Rows rows(static_cast<size_t>(columns));
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columns; ++c) {
                // PQgetvalue gives an empty string for NULL too, so the flag is what tells the two
                // apart.
                const bool null = PQgetisnull(result.get(), r, c);
                rows.add(null ? std::string()
                              : std::string(PQgetvalue(result.get(), r, c), static_cast<size_t>(PQgetlength(result.get(), r, c))),
                         null);
            }
        }
        lastChanges_ = parseChanges(PQcmdTuples(result.get()));
        return rows;
    }

    int64_t run(std::string_view sql, SqlParams params) override {
        query(sql, params);
        return lastChanges_;
    }

private:
    // PQcmdTuples returns an empty string for commands that count no rows, such as CREATE TABLE;
    // that reads as 0.
    static int64_t parseChanges(const char* text) { return text && *text ? parseInteger(text) : 0; }

    // Names run s0, s1, s2 in order of first use. The entry is added only after check passes, so a
    // failed prepare leaves its name free for the next text. The returned reference survives later
    // insertions, since unordered_map does not move its elements.
    const std::string& prepare(std::string_view sql) {
        const std::string key(sql);
        if (auto it = names_.find(key); it != names_.end()) return it->second;
        std::string name = "s" + std::to_string(names_.size());
        Result result(PQprepare(conn_, name.c_str(), key.c_str(), 0, nullptr));
        check(result.get(), sql);
        return names_.emplace(key, std::move(name)).first->second;
    }

    // Throws unless `raw` is a success.
    void check(const PGresult* raw, std::string_view sql) {
        // libpq returns a null result when it runs out of memory or cannot send the command; that
        // counts as a fatal error without an SQLSTATE.
        const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
        const std::string code = state ? state : "";
        std::string message = "sql (" + code + "): " + PQerrorMessage(conn_);
        if (!message.empty() && message.back() == '\n') message.pop_back();
        message += " in: " + std::string(sql.substr(0, 200));
        // Tested before the codes because a dropped connection may leave no SQLSTATE, and the
        // failure would then end as a ServerError.
        if (PQstatus(conn_) != CONNECTION_OK) {
            broken_ = true;
            throw TransientError(message);
        }
        // 40001 serialization failure, 40P01 deadlock; 23505 a unique key another transaction
        // took after this one's snapshot (the rerun sees it); 08 and 57P connection and shutdown.
        if (code.rfind("40", 0) == 0 || code == "23505" || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0) {
            // After 40001 or 23505 the connection still works once rolled back; after 57P01, a
            // shutdown by the administrator, it does not.
            if (code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0) broken_ = true;
            throw TransientError(message);
        }
        throw ServerError(message);
    }

    PGconn* conn_ = nullptr;
    bool broken_ = false;
    int64_t lastChanges_ = 0;
    std::unordered_map<std::string, std::string> names_;
};

} // namespace

PostgresStore::PostgresStore(std::string url) : url_(std::move(url)) {}

std::unique_ptr<Store::Connection> PostgresStore::connect() { return std::make_unique<PostgresConnection>(url_); }

// schema_version holds the number of steps applied, so steps[version] is the next one. With 3
// steps and version 1, the loop runs steps[1] and stores 2, runs steps[2] and stores 3, then finds
// 3 equal to the size and returns. A step and its new version commit together, so a failure leaves
// neither.
void PostgresStore::migrate() {
    const auto steps = migrations();
    for (int attempt = 0;; ++attempt) {
        try {
            PostgresConnection connection(url_);
            for (;;) {
                // The advisory lock ends with its transaction, so every round takes it again and
                // rereads the version, which another server may have raised in between.
                connection.beginReadCommitted();
                // Under the lock, each statement sees what another server's migration committed.
                connection.exec(kMigrationLock);
                connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
                Rows rows = connection.query("SELECT version FROM schema_version", {});
                if (rows.empty()) connection.exec("INSERT INTO schema_version (version) VALUES (0)");
                const auto version = rows.empty() ? size_t{0} : static_cast<size_t>(rows[0].integer(0));
                if (version > steps.size()) {
                    throw ServerError("the database has schema version " + std::to_string(version) +
                                      ", newer than this server's " + std::to_string(steps.size()));
                }
                if (version == steps.size()) {
                    connection.commit();
                    return;
                }
                // Sent with exec because a prepared statement can hold only one command, while a
                // step may hold several.
                connection.exec(steps[version].postgres);
                connection.query("UPDATE schema_version SET version = $1", {static_cast<int64_t>(version + 1)});
                connection.commit();
            }
        } catch (const TransientError&) {
            // Attempts count from 0 and are not reset by progress: the 21st transient failure is
            // passed on, after 20 pauses of 100 ms. Each retry opens a new connection; closing the
            // old one drops its open transaction and lock.
            if (attempt >= 20) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

} // namespace server
