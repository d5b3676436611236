// The store interface itself, on both back ends: what commands rely on beyond plain SQL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "server/core/PostgresStore.h"
#include "server/core/ServerSecret.h"
#include "server/core/Store.h"

namespace servertest {
namespace {

using server::Access;
using server::Session;

// Members are initialised in the order they are declared, so env must stay above store: open()
// already uses it. In reverse, the store is closed before its environment goes away.
class StoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    ServerTest env{GetParam()};
    std::unique_ptr<server::Store> store = open();

    // Gives each test a migrated database with a single account, "u", whose ring column starts at
    // 0 and serves as the counter in the tests below.
    std::unique_ptr<server::Store> open() {
        auto opened = openMigratedStore(env);
        opened->transact(Access::Write, [](Session& db) {
            db.run("INSERT INTO accounts (user_id, friend_id, created_at, last_login) VALUES ($1, $2, 0, 0)", {"u", 1});
        });
        return opened;
    }
    int64_t ring() {
        // Starts at a value the column does not hold in these tests, so a read that never ran
        // cannot pass for a ring of 0.
        int64_t value = -1;
        store->transact(Access::Read, [&](Session& db) {
            value = db.query("SELECT ring FROM accounts WHERE user_id = $1", {"u"})[0].integer(0);
        });
        return value;
    }
};

TEST_P(StoreContract, TypedRowsAndParametersInAnyOrder) {
    store->transact(Access::Write, [](Session& db) {
        // "$2" before "$1", and "$1" twice: parameters are matched by number, not position.
        EXPECT_EQ(db.run("UPDATE accounts SET user_name = $2, ring = $1, point = $1 WHERE user_id = $3", {7, "名前", "u"}),
                  1);
        EXPECT_EQ(db.run("UPDATE accounts SET organization = $1 WHERE user_id = $2", {2.5, "u"}), 1);
    });
    store->transact(Access::Read, [](Session& db) {
        // The literal NULL column checks isNull without depending on which columns of the table
        // may be empty.
        const auto rows = db.query("SELECT user_name, ring, point, organization, NULL FROM accounts WHERE user_id = $1", {"u"});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text(0), "名前");
        EXPECT_EQ(rows[0].integer(1), 7);
        EXPECT_EQ(rows[0].integer(2), 7);
        EXPECT_DOUBLE_EQ(rows[0].real(3), 2.5);
        EXPECT_TRUE(rows[0].isNull(4));
        EXPECT_FALSE(rows[0].isNull(0));
        EXPECT_TRUE(db.query("SELECT 1 FROM accounts WHERE user_id = $1", {"nobody"}).empty());
    });
}

TEST_P(StoreContract, AFailureRollsBackAndGivesTheConnectionBack) {
    // More failures than the pool holds connections: a lost connection would stall the last call.
    for (size_t i = 0; i < server::Store::kMaxConnections + 4; ++i) {
        EXPECT_THROW(store->transact(Access::Write,
                                     [](Session& db) {
                                         // The update succeeds before the exception is thrown, so
                                         // a ring of 0 at the end proves a rollback and not just a
                                         // skipped statement.
                                         db.run("UPDATE accounts SET ring = 99 WHERE user_id = $1", {"u"});
                                         throw std::runtime_error("the command failed");
                                     }),
                     std::runtime_error);
    }
    EXPECT_EQ(ring(), 0);
}

TEST_P(StoreContract, AReadCannotChangeAnythingAndNeedWriteRerunsAsAWrite) {
    EXPECT_ANY_THROW(store->transact(Access::Read, [](Session& db) {
        db.run("UPDATE accounts SET ring = 5 WHERE user_id = $1", {"u"});
    }));
    EXPECT_EQ(ring(), 0);

    // Gets one entry for each run of the work, so it shows both how often the work ran and in
    // which mode.
    std::vector<bool> writable;
    store->transact(Access::Read, [&](Session& db) {
        writable.push_back(db.writable());
        // In a read this call abandons the run, and the store starts the whole work again as a
        // write, where the call lets it pass. Anything done before it happens twice, as the two
        // entries in writable show, so work must be fit to be repeated up to this point.
        db.needWrite();
        db.run("UPDATE accounts SET ring = ring + 1 WHERE user_id = $1", {"u"});
    });
    EXPECT_EQ(writable, (std::vector<bool>{false, true}));
    EXPECT_EQ(ring(), 1); // the work ran whole once as a write, not half as a read
}

TEST_P(StoreContract, ConcurrentIncrementsOfOneRowAllCount) {
    // Conflicting writers wait or are retried; none is lost or reported as a failure.
    constexpr int kThreads = 8, kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                try {
                    store->transact(Access::Write, [](Session& db) {
                        // Reading the value and writing it back are separate statements on
                        // purpose. If two threads could both read 10, both would write 11 and one
                        // step would be lost; the full total of 8 * 25 = 200 shows that this does
                        // not happen.
                        const int64_t ring = db.query("SELECT ring FROM accounts WHERE user_id = $1", {"u"})[0].integer(0);
                        db.run("UPDATE accounts SET ring = $1 WHERE user_id = $2", {ring + 1, "u"});
                    });
                } catch (const std::exception&) {
                    // Counted and not rethrown, because an exception leaving a thread's function
                    // ends the whole process.
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ring(), kThreads * kEach);
}

TEST(SharedStore, ADroppedConnectionIsReplacedWithoutFailingTheCommand) {
    // Only this back end has server-side sessions that can be cut, so the test is not run for
    // every store kind.
    ServerTest env(StoreKind::Postgres);
    auto store = server::openStore(env.database->url(), "");
    store->migrate();
    // The friend code is taken from the length of the id, which gives "a" the code 1 and "bb" the
    // code 2.
    auto insert = [&](const std::string& userId) {
        store->transact(Access::Write, [&](Session& db) {
            db.run("INSERT INTO accounts (user_id, friend_id, created_at, last_login) VALUES ($1, $2, 0, 0)",
                   {userId, static_cast<int64_t>(userId.size())});
        });
    };
    insert("a");
    // The database ends every other session, as a restart or a proxy's time-out would.
    server::PostgresStore admin(env.database->url());
    admin.transact(Access::Write, [](Session& db) {
        // The session running the query is spared, so the admin store gets its answer while the
        // connections of the store under test are ended.
        db.query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND datname = $1",
                 {"gdt"});
    });
    // The first use after the cut. The store has to notice the dead connection, open another and
    // run the work there without the caller seeing an exception.
    insert("bb");
    int64_t count = 0;
    store->transact(Access::Read, [&](Session& db) { count = db.query("SELECT count(*) FROM accounts")[0].integer(0); });
    EXPECT_EQ(count, 2);
}

TEST(StoreFiles, TheDataFolderDatabaseAndKeyAreTheOwnersOnlyWhateverTheyWereBefore) {
    ServerTest env;
    const auto data = env.dir.path() / "data";
    // Left open by an earlier run or an operator: readable by every local user.
    std::filesystem::create_directories(data);
    writeFile(data / "server.key", std::string(32, 'k'));
    writeFile(data / "gdt.sqlite3", "");
    writeFile(data / "gdt.sqlite3-wal", "");
    // The empty name stands for the data folder itself. Modes are set with chmod because those
    // given at creation would depend on the process's umask.
    for (const char* name : {"", "server.key", "gdt.sqlite3", "gdt.sqlite3-wal"}) {
        ASSERT_EQ(::chmod((data / name).c_str(), name[0] ? 0644 : 0755), 0) << name;
    }
    RunningServer server(env.options());
    struct Case {
        const char* name;
        unsigned mode;
    };
    for (const Case& c : {Case{"", 0700}, Case{"server.key", 0600}, Case{"gdt.sqlite3", 0600}, Case{"gdt.sqlite3-wal", 0600}}) {
        struct stat info {};
        ASSERT_EQ(::stat((data / c.name).c_str(), &info), 0) << c.name;
        // The mask keeps the permission bits and drops the file type, which st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, c.mode) << c.name;
    }
    // The existing key is kept, not replaced.
    EXPECT_EQ(testsupport::readFile(data / "server.key"), std::string(32, 'k'));
}

TEST(StoreFiles, ServersMakingTheKeyTogetherAgreeOnOne) {
    TempDir dir;
    const auto file = dir.path() / "server.key";
    constexpr int kServers = 8;
    std::vector<std::string> passwords(kServers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kServers; ++i) {
        // The password depends on the key, so equal passwords for the same user mean that the
        // servers ended up with the same key. Each thread writes only its own element of a vector
        // sized beforehand, so no lock is needed; i is captured by value because the loop goes on
        // changing it.
        threads.emplace_back([&, i] { passwords[i] = server::ServerSecret::loadOrCreate(file).takeoverPassword("u"); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& password : passwords) EXPECT_EQ(password, passwords[0]);
    // Loading once more compares the threads' result with the key that really stayed on disk.
    EXPECT_EQ(server::ServerSecret::loadOrCreate(file).takeoverPassword("u"), passwords[0]);
    // Nothing is left beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// Runs each StoreContract test once per store kind; the two suites declared with plain TEST are
// not affected.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
