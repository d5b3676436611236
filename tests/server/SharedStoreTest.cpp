// Several server processes on one PostgreSQL database, and servers killed in the middle of writes.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"
#include "server/core/PostgresStore.h"
#include "server/core/SqliteStore.h"
#include "tests/support/ServerProcess.h"

namespace servertest {
namespace {

using testsupport::ServerProcess;

class TwoInstances : public ::testing::Test {
protected:
    // Declared first because start() reads it. Members are destroyed in reverse order, so both
    // server processes go before the database they use.
    ServerTest env{StoreKind::Postgres};
    std::unique_ptr<ServerProcess> a = start("a");
    std::unique_ptr<ServerProcess> b = start("b");

    // Each instance has its own data folder; only the database and the key file are shared. The
    // sample content brings the battles the stage report closes.
    std::unique_ptr<ServerProcess> start(const std::string& name) {
        ServerProcess::Options options;
        options.dataDir = env.dir.path() / name;
        options.contentDir = testsupport::sampleContentDir() / "serve";
        options.starterFile = env.content.starterFile;
        options.databaseUrl = env.database->url();
        // Both instances get the same path here, unlike the data folder, so that what one signs or
        // encodes with the key can be used by the other.
        options.secretFile = (env.dir.path() / "server.key").string();
        auto server = std::make_unique<ServerProcess>(options);
        // start() returns a value, so it cannot use ASSERT. Each test therefore checks running()
        // again before it sends anything.
        EXPECT_TRUE(server->running()) << server->error();
        return server;
    }
    static std::string newAccount(const ServerProcess& server) { return newAccountAt(server.url("/gdt")); }
};

TEST_F(TwoInstances, OneAccountsCommandsAlternateBetweenThem) {
    ASSERT_TRUE(a->running() && b->running());
    const std::string userId = newAccount(*a);
    const ServerProcess* servers[] = {a.get(), b.get()};
    const std::string names[] = {"あいう", "かきく", "さしす", "たちつ"};
    for (size_t i = 0; i < std::size(names); ++i) {
        // Even rounds write through a and read through b, odd rounds the reverse. In round 1
        // instance a must show the name b has just written, although a itself wrote the one
        // before, so an account remembered from round 0 would be noticed.
        const auto& writer = *servers[i % 2];
        const auto& reader = *servers[(i + 1) % 2];
        ASSERT_TRUE(callUrl(writer.url("/gdt"), request("nameChange", userId, R"(, "name": ")" + names[i] + "\""))["success"]
                        .IsTrue());
        auto home = callUrl(reader.url("/gdt"), request("home", userId));
        ASSERT_TRUE(home["success"].IsTrue());
        EXPECT_EQ(home["userName"].GetString(), names[i]);
        EXPECT_EQ(home["avators"].Size(), 2u);
    }
}

TEST_F(TwoInstances, ATakeOverPasswordFromOneIsAcceptedByTheOther) {
    ASSERT_TRUE(a->running() && b->running());
    const std::string userId = newAccount(*a);
    const std::string password = callUrl(a->url("/gdt"), request("getPassword", userId))["password"].GetString();
    // Asking the second instance must give the same password, not issue a new one that would make
    // the first invalid.
    EXPECT_EQ(callUrl(b->url("/gdt"), request("getPassword", userId))["password"].GetString(), password);
    auto moved = callUrl(b->url("/gdt"), request("moveUser", "", R"(, "restoreId": ")" + userId +
                                                                   R"(", "restorePass": ")" + password + "\""));
    ASSERT_TRUE(moved["success"].IsTrue());
    EXPECT_EQ(moved["userId"].GetString(), userId);
}

// A once-only grant: what is waiting for the account (prepare may hand the request a text it needs),
// the request that collects it, and how to tell that it was handed out: from a reply, or, where
// both replies look alike by design, by counting in the database afterwards. Each new once-only
// command adds a row here.
struct OnceOnly {
    const char* name;
    // Runs before every round and puts the account back to where exactly one grant is waiting. The
    // text it returns goes to the request as prepared.
    std::function<std::string(server::Session&, int64_t accountRow)> prepare;
    std::function<std::string(const std::string& userId, const std::string& prepared)> request;
    std::function<bool(const rapidjson::Document&)> granted;     // or null
    // Its presence also selects the rule the test applies. Without it exactly one of the two
    // replies may show the grant; with it both must, and this count must be 1.
    std::function<int64_t(server::Session&, int64_t accountRow)> timesGranted; // or null
};

// The stage report of an open Bras_0001 battle grants 200 rings when it closes the battle.
constexpr int64_t kStageRings = 200;

// Each row's prepare undoes what the round before left behind, since all rounds of a row use the
// same account.
const OnceOnly kOnceOnly[] = {
    {"a waiting tutorial is shown once",
     [](server::Session& db, int64_t account) {
         // The insert tolerates a row that is already waiting, so the state is one waiting
         // tutorial either way.
         db.run("INSERT INTO pending_tutorials (account_id, tutorial) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                {account, "present"});
         return std::string();
     },
     [](const std::string& userId, const std::string&) { return request("home", userId); },
     [](const rapidjson::Document& reply) { return reply.HasMember("tutorial"); }, nullptr},
    {"a stage report is granted once",
     [](server::Session& db, int64_t account) {
         // Starting from zero rings makes the balance a count of grants: 200 / 200 is one, 400 /
         // 200 would be two.
         db.run("UPDATE accounts SET ring = 0 WHERE id = $1", {account});
         // A new battle each round, because the report closes the battle and a closed one would
         // grant nothing more.
         const auto rows = db.query("INSERT INTO battles (account_id, area_id, party_idx, created_at) "
                                    "VALUES ($1, 'Bras_0001', 0, 0) RETURNING id",
                                    {account});
         return std::to_string(rows[0].integer(0));
     },
     [](const std::string& userId, const std::string& battleId) {
         // clearData and analysisData are strings that themselves hold JSON, hence the escaped
         // quotes inside the raw string.
         return request("stageEnd", userId,
                        R"(, "battleId": )" + battleId +
                            R"(, "status": 9, "clearData": "{\"clearData\": {}}", "analysisData": "{}")");
     },
     [](const rapidjson::Document& reply) {
         // The member is looked up and its type tested before use, so a reply without rings counts
         // as not granted and does not trip an assertion.
         const auto ring = reply.FindMember("resultRing");
         return ring != reply.MemberEnd() && ring->value.IsInt64() && ring->value.GetInt64() == kStageRings;
     },
     [](server::Session& db, int64_t account) {
         return db.query("SELECT ring FROM accounts WHERE id = $1", {account})[0].integer(0) / kStageRings;
     }},
    {"a limited shop offer sells once",
     [](server::Session& db, int64_t account) {
         // Removing the earlier purchases opens the offer again for this round.
         db.run("DELETE FROM shop_purchases WHERE account_id = $1", {account});
         // With keys to spare, a second sale can only be stopped by the offer's limit, not by an
         // empty purse.
         db.run("UPDATE accounts SET key_count = 100 WHERE id = $1", {account});
         return std::string();
     },
     [](const std::string& userId, const std::string&) { return request("shopItemBuy", userId, R"(, "itemId": 3)"); },
     [](const rapidjson::Document& reply) { return reply.HasMember("itemBuy"); }, nullptr},
    {"the last key pays for one draw only",
     [](server::Session& db, int64_t account) {
         // Both requests find the same single key, and neither carries a request id, so they are
         // two separate draws competing for it.
         db.run("UPDATE accounts SET key_count = 1 WHERE id = $1", {account});
         return std::string();
     },
     [](const std::string& userId, const std::string&) { return request("gachaStart", userId, R"(, "name": "test_new", "type": 1)"); },
     [](const rapidjson::Document& reply) { return reply.HasMember("gachaResult"); }, nullptr},
    {"one draw resent with its request id is drawn once",
     [](server::Session& db, int64_t account) {
         // The counter gives each round its own id: abc1, abc2 and so on. With a repeated id the
         // second round would be answered with the first round's reply, and the cleared draw log
         // would count 0.
         static int round = 0;
         db.run("UPDATE accounts SET key_count = 1 WHERE id = $1", {account});
         // The log is emptied so that the count afterwards is this round's draws alone.
         db.run("DELETE FROM draw_log WHERE account_id = $1", {account});
         return "abc" + std::to_string(++round);
     },
     [](const std::string& userId, const std::string& requestId) {
         return request("gachaStart", userId, R"(, "name": "test_new", "type": 1, "requestId": ")" + requestId + "\"");
     },
     [](const rapidjson::Document& reply) { return reply.HasMember("gachaResult"); },
     [](server::Session& db, int64_t account) {
         return db.query("SELECT count(*) FROM draw_log WHERE account_id = $1", {account})[0].integer(0);
     }},
    {"a defeated raid's reward is handed out once",
     [](server::Session& db, int64_t account) {
         // A fresh boss each round, already at 0 hp, so the request has only the reward left to
         // collect and no earlier round has collected it.
         const auto rows = db.query("INSERT INTO raid_bosses (event_id, area_id, boss_number, level, hp, max_hp, end_time, "
                                    "finder_account_id, created_at) VALUES ('raid_01', 'raid_01_boss', 9004, 30, 0, 3000, "
                                    "2000000000, $1, 0) RETURNING id",
                                    {account});
         db.run("INSERT INTO raid_participants (boss_id, account_id, slot, reward_state) VALUES ($1, $2, 0, 1)",
                {rows[0].integer(0), account});
         // Everything in the present box goes, including what the account received before, so the
         // count afterwards is the rewards of this round.
         db.run("DELETE FROM presents WHERE account_id = $1", {account});
         return std::to_string(rows[0].integer(0));
     },
     [](const std::string& userId, const std::string& bossId) {
         return request("updateEventBoss", userId, R"(, "status": 2, "eventBattleDataId": )" + bossId);
     },
     [](const rapidjson::Document& reply) { return reply.HasMember("score"); },
     [](server::Session& db, int64_t account) {
         return db.query("SELECT count(*) FROM presents WHERE account_id = $1", {account})[0].integer(0);
     }},
    {"a ranking boss's reward is handed out once",
     [](server::Session& db, int64_t account) {
         // Again a boss of its own for each round. The score row below ties the account to it with
         // 500 damage.
         const auto rows = db.query("INSERT INTO together_bosses (event_id, area_id, boss_number, level, hp, max_hp, end_time, "
                                    "created_at) VALUES ('rank_01', 'rank_01_boss', 9004, 40, 100, 50000, 1, 0) RETURNING id");
         db.run("INSERT INTO together_scores (boss_id, account_id, damage) VALUES ($1, $2, 500)", {rows[0].integer(0), account});
         // As with the raid, the box is emptied so that one present afterwards means one reward.
         db.run("DELETE FROM presents WHERE account_id = $1", {account});
         return std::to_string(rows[0].integer(0));
     },
     [](const std::string& userId, const std::string& bossId) {
         return request("togetherBossResult", userId, R"(, "togetherBossId": )" + bossId);
     },
     [](const rapidjson::Document& reply) { return reply.HasMember("score"); },
     [](server::Session& db, int64_t account) {
         return db.query("SELECT count(*) FROM presents WHERE account_id = $1", {account})[0].integer(0);
     }},
};

TEST_F(TwoInstances, AOnceOnlyGrantSentToBothAtOnceIsGrantedOnce) {
    ASSERT_TRUE(a->running() && b->running());
    // The test's own connection to the shared database, used to prepare and count without going
    // through either server.
    server::PostgresStore store(env.database->url());
    constexpr int kRounds = 15;
    for (const auto& grant : kOnceOnly) {
        // A new account for each row keeps one grant's leftovers, such as keys or presents, out of
        // the next.
        const std::string userId = newAccount(*a);
        int64_t row = 0;
        store.transact(server::Access::Read, [&](server::Session& db) {
            // The tables refer to accounts by row id, while the commands use the userId, so both
            // are needed.
            row = db.query("SELECT id FROM accounts WHERE user_id = $1", {userId})[0].integer(0);
        });
        // Whether the two requests really overlap is up to chance, so each grant is tried 15
        // times.
        for (int round = 0; round < kRounds; ++round) {
            std::string prepared;
            // The preparation is finished before either thread exists, so both servers start from
            // the same state.
            store.transact(server::Access::Write, [&](server::Session& db) { prepared = grant.prepare(db, row); });
            std::atomic<int> ready{0};
            // Each thread writes its own element, and they are read only after both joins, so no
            // lock is needed.
            bool granted[2] = {false, false};
            std::thread threads[2];
            const ServerProcess* servers[] = {a.get(), b.get()};
            for (int i = 0; i < 2; ++i) {
                // i is captured by value because the loop changes it while the threads run. The
                // rest is captured by reference and outlives them thanks to the joins below.
                threads[i] = std::thread([&, i] {
                    // Each thread reports in and then spins until both have, which brings the two
                    // sends as close together as possible.
                    ++ready;
                    while (ready < 2) std::this_thread::yield();
                    auto reply = callUrl(servers[i]->url("/gdt"), grant.request(userId, prepared));
                    granted[i] = reply["success"].IsTrue() && grant.granted(reply);
                });
            }
            for (auto& thread : threads) thread.join();
            if (grant.timesGranted) {
                // Both are told of the grant (a repeat gets the first reply); the store holds it once.
                EXPECT_TRUE(granted[0] && granted[1]) << grant.name << ", round " << round;
                int64_t times = 0;
                store.transact(server::Access::Read, [&](server::Session& db) { times = grant.timesGranted(db, row); });
                // This catches what the replies cannot show: both look like a success even if the
                // grant was stored twice.
                EXPECT_EQ(times, 1) << grant.name << ", round " << round;
            } else {
                // The two bools add up to the number of replies that showed the grant. A sum of 0
                // means it was lost, 2 that it was handed out twice.
                EXPECT_EQ(granted[0] + granted[1], 1) << grant.name << ", round " << round;
            }
        }
    }
}

// kill -9 of a server while several clients make and rename accounts: every account a client
// was told about survives whole, and what it was handed once is not waiting to be handed again.
class KilledMidWrite : public ::testing::TestWithParam<StoreKind> {};

TEST_P(KilledMidWrite, LosesNoAcknowledgedAccountAndGrantsNothingTwice) {
    ServerTest env(GetParam());
    // The same options serve all the kills, so each new server has to start on the data its killed
    // predecessor left.
    ServerProcess::Options options;
    options.dataDir = env.dir.path() / "data";
    options.contentDir = env.content.contentDir;
    options.starterFile = env.content.starterFile;
    if (env.database) options.databaseUrl = env.database->url();

    constexpr int kKills = 50, kClients = 4;
    // The fixed seed repeats the same delays in each run, though the threads' own timing still
    // varies.
    std::mt19937 random(12);
    // Collected across all kills and checked at the end, so an early account must also survive the
    // later ones.
    std::vector<std::string> acknowledged;
    for (int kill = 0; kill < kKills; ++kill) {
        ServerProcess server(options);
        ASSERT_TRUE(server.running()) << server.error();
        std::atomic<bool> go{true};
        std::atomic<int> answered{0};
        std::mutex mutex;
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&] {
                HttpOptions quick;
                // A client whose request hangs when the server dies waits at most 2 seconds, not
                // the default 10, before its thread can be joined.
                quick.timeoutMs = 2000;
                while (go) {
                    rapidjson::Document login;
                    login.Parse(request("login", "").c_str());
                    // Posted directly, not with callUrl, which would report a test failure for
                    // each request the kill cuts off.
                    const auto result = httpPost(server.url("/gdt"), envelope::requestBody(login), quick);
                    const auto json = result.code == CURLE_OK ? envelope::decodeReply(result.body) : std::nullopt;
                    // Without a decoded reply the client was told nothing, so the account may
                    // exist or not and is not recorded.
                    if (!json) continue;
                    rapidjson::Document reply;
                    reply.Parse(json->c_str());
                    if (!reply.IsObject() || !reply["success"].IsTrue()) continue;
                    EXPECT_TRUE(reply.HasMember("tutorial")); // handed out with the account, once
                    // The clients share the vector, so the lock covers the append. The counter
                    // goes up after it, so a nonzero count means an account has been recorded.
                    std::lock_guard<std::mutex> lock(mutex);
                    acknowledged.push_back(reply["userId"].GetString());
                    ++answered;
                }
            });
        }
        // Killed while the load runs: after its first answer (however slow the build), at a random moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // If no answer comes within 10 seconds the loop gives up and the kill goes ahead; the
        // total checked at the end shows whether enough accounts were made.
        while (answered == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A delay of 0 to 29 ms moves the kill to different points of the writes in progress.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
        ::kill(server.pid(), SIGKILL);
        // Cleared only after the kill. Doing it earlier would let the clients finish, and the
        // server would die idle.
        go = false;
        // The clients use server, go and mutex of this round by reference, so they must end before
        // the round does.
        for (auto& client : clients) client.join();
        server.stop();
    }
    // An average of one account per kill, so the checks below cannot pass for want of accounts.
    ASSERT_GE(acknowledged.size(), static_cast<size_t>(kKills));

    // Opened without a server, on the same database or data folder, to see just what the last kill
    // left.
    std::unique_ptr<server::Store> store = server::openStore(options.databaseUrl, options.dataDir.string());
    EXPECT_EQ(store->integrityProblems(), "");
    store->transact(server::Access::Read, [&](server::Session& db) {
        for (const auto& userId : acknowledged) {
            // One row per account: its id, its number of characters and its number of waiting
            // tutorials. The subqueries give 0 where nothing matches, so an incomplete account
            // still returns a row.
            const auto rows = db.query("SELECT a.id, (SELECT count(*) FROM avators v WHERE v.account_id = a.id), "
                                       "(SELECT count(*) FROM pending_tutorials t WHERE t.account_id = a.id) "
                                       "FROM accounts a WHERE a.user_id = $1",
                                       {userId});
            // A failed ASSERT leaves only this lambda, which ends the loop at the first lost
            // account and keeps rows[0] from being read when there is none.
            ASSERT_EQ(rows.size(), 1u) << "lost account " << userId;
            // The starter kit has two characters, so a smaller number would mean the account was
            // only partly written.
            EXPECT_EQ(rows[0].integer(1), 2) << userId;
            // The client has already received the tutorial, so its removal must have been stored
            // before the reply went out.
            EXPECT_EQ(rows[0].integer(2), 0) << "tutorial of " << userId << " waits to be shown again";
        }
    });
}

// Each store kind gets its own run of all the kills, with Sqlite or Postgres in the test's name.
INSTANTIATE_TEST_SUITE_P(Stores, KilledMidWrite, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
