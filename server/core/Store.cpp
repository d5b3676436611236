/*
 * Runs commands as transactions on a bounded pool of database connections and hands their results
 * back as checked values. transact() borrows a connection through take(), begins, runs the work,
 * commits or rolls back, and returns the connection through give(); a transient failure or a late
 * request to write starts that cycle again. The idle list and the open count are shared between
 * threads and change only under poolMutex_. openStore() picks the back end that supplies the
 * connections.
 */
#include "server/core/Store.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "server/core/PostgresStore.h"
#include "server/core/SqliteStore.h"

namespace server {
namespace {

// Enough for a burst of conflicts on one account; a store that stays unavailable longer than
// this is reported as a failed command rather than holding the request.
constexpr int kMaxAttempts = 12;

void backOff(int attempt) {
    // Randomised so two conflicting commands do not collide again in lock step.
    thread_local std::minstd_rand random(std::random_device{}());
    // The ceiling doubles with the attempt: a wait of 1 to 2 ms after the first, 1 to 200 ms from
    // the eighth on.
    const int ceiling = std::min(1 << attempt, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % static_cast<unsigned>(ceiling)));
}

} // namespace

const std::string& Rows::cell(size_t row, size_t column) const {
    if (column >= columns_ || row >= size()) throw ServerError("a query result was read outside its rows");
    return cells_[row * columns_ + column];
}

void Rows::add(std::string text, bool null) {
    cells_.push_back(std::move(text));
    nulls_.push_back(null);
}

int64_t Rows::Row::integer(size_t column) const { return parseInteger(rows_.cell(index_, column)); }

// strtod must consume the whole text. The empty case needs its own test, because there the end
// pointer equals the start and 0 would be accepted.
double Rows::Row::real(size_t column) const {
    const std::string& text = rows_.cell(index_, column);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) throw ServerError("not a number in a stored row: " + text);
    return value;
}

const std::string& Rows::Row::text(size_t column) const { return rows_.cell(index_, column); }

bool Rows::Row::isNull(size_t column) const {
    // Called only for its bounds check; nulls_ is indexed unchecked on the next line.
    rows_.cell(index_, column);
    return rows_.nulls_[index_ * rows_.columns_ + column];
}

// from_chars skips no spaces and takes no plus sign, so " 5", "+5", "12x", an empty text and a
// value beyond 64 bits all throw.
int64_t parseInteger(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ServerError("not a whole number in a stored row: " + std::string(text));
    }
    return value;
}

void Session::needWrite() const {
    if (!writable()) throw NeedsWrite{};
}

Store::~Store() = default;

std::unique_ptr<Store::Connection> Store::take() {
    {
        std::unique_lock<std::mutex> lock(poolMutex_);
        returned_.wait(lock, [this] { return !idle_.empty() || open_ < kMaxConnections; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        // The place is reserved under the lock but the connection is opened outside it, so a slow
        // connect does not block other threads and the limit still holds.
        ++open_;
    }
    try {
        return connect();
    } catch (...) {
        // Gives the reserved place back; otherwise each failed connect would shrink the pool for
        // good.
        discard();
        throw;
    }
}

void Store::give(std::unique_ptr<Connection> connection) {
    if (connection->broken()) {
        // Closed before its place is freed, so a waiting thread cannot open a replacement while
        // this one still exists.
        connection.reset();
        discard();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(poolMutex_);
        idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
}

void Store::discard() {
    {
        std::lock_guard<std::mutex> lock(poolMutex_);
        --open_;
    }
    returned_.notify_one();
}

void Store::transact(Access access, const std::function<void(Session&)>& work) {
    // Hands the connection back on every way out, failures included.
    struct Lease {
        Store& store;
        std::unique_ptr<Connection> connection;
        ~Lease() {
            if (connection) store.give(std::move(connection));
        }
    };
    for (int attempt = 1;; ++attempt) {
        try {
            Lease lease{*this, take()};
            Connection& connection = *lease.connection;
            connection.begin(access);
            try {
                work(connection);
                connection.commit();
            } catch (...) {
                connection.rollback();
                throw;
            }
            return;
        } catch (const NeedsWrite&) {
            // The work already runs as a write, so restarting it would loop forever.
            if (access == Access::Write) throw ServerError("needWrite() in a write transaction");
            access = Access::Write;
        } catch (const TransientError&) {
            if (attempt >= kMaxAttempts) throw;
            // The lease ended when the exception left the try block, so the connection is back in
            // the pool during the wait.
            backOff(attempt);
        }
    }
}

std::string Store::integrityProblems() {
    std::string problems = storageProblems();
    static const char* const kChecks[][2] = {
        {"accounts without three parties of four slots",
         "SELECT count(*) FROM accounts a WHERE (SELECT count(*) FROM party_slots p WHERE p.account_id = a.id) <> 12"},
        {"characters without an account",
         "SELECT count(*) FROM avators v LEFT JOIN accounts a ON a.id = v.account_id WHERE a.id IS NULL"},
        {"weapons without an account",
         "SELECT count(*) FROM weapons w LEFT JOIN accounts a ON a.id = w.account_id WHERE a.id IS NULL"},
        {"presents without an account",
         "SELECT count(*) FROM presents p LEFT JOIN accounts a ON a.id = p.account_id WHERE a.id IS NULL"},
        {"party slots without an account",
         "SELECT count(*) FROM party_slots p LEFT JOIN accounts a ON a.id = p.account_id WHERE a.id IS NULL"},
    };
    transact(Access::Read, [&](Session& db) {
        for (const auto& [what, sql] : kChecks) {
            const int64_t count = db.query(sql)[0].integer(0);
            if (count != 0) problems += std::to_string(count) + " " + what + "\n";
        }
    });
    return problems;
}

std::unique_ptr<Store> openStore(const std::string& databaseUrl, const std::string& dataDir) {
    if (databaseUrl.rfind("postgresql://", 0) == 0 || databaseUrl.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresStore>(databaseUrl);
    }
    // A non-empty address of another form is refused instead of quietly opening the embedded
    // store.
    if (!databaseUrl.empty()) throw ServerError("--db wants a postgresql:// address");
    return std::make_unique<SqliteStore>(dataDir);
}

} // namespace server
