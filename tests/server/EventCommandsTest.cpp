/*
 * Runs the event commands (listEvent, rankingList, questList) against a running server and checks
 * the replies, then tests the loading of the events file and the day calculation on their own. The
 * fixture writes one events file, starts the server and opens the same database a second time, so
 * a test can add points, friendships or battles directly and then ask the server for what a client
 * would see. A command test therefore logs in a new player, changes rows through the store, sends
 * a command and compares the JSON.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "server/core/EventCatalog.h"
#include "server/core/EventScores.h"
#include "server/core/QuestProgress.h"
#include "server/core/ServerError.h"
#include "server/core/Store.h"

namespace servertest {
namespace {

// Two sample players tied at 500 points and one at 300, so that ties show in every list.
constexpr const char* kEvents = R"({
    "events": [
        {"id": "ev_raid", "name": "大蛇", "type": "raid", "number": 1, "bossNumber": 2, "coinItem": 302,
         "pointRewards": [{"threshold": 100, "description": "リング", "kind": "ring", "amount": 500},
                          {"threshold": 200, "description": "鍵", "kind": "key", "amount": 5}],
         "rankingRewards": [{"threshold": 1, "description": "一位", "kind": "key", "amount": 50}]},
        {"id": "ev_short", "name": "市", "type": "raid", "form": 8},
        {"id": "ev_closed", "name": "杯", "type": "ranking", "closed": true}
    ],
    "talk": {"talk_a": ["a1.png", "a2.png"]},
    "quests": {
        "normal": [{"key": "q_chars", "description": "キャラ", "reward": "key", "amount": 1, "goal": 10, "counter": "avators"}],
        "dairy": [{"key": "d_wins", "description": "勝利", "reward": "ring", "amount": 1, "goal": 3, "counter": "battleWins"}]
    },
    "rankers": [
        {"name": "ミナト", "points": {"ev_raid": 500}, "scores": {"ev_raid": 40}},
        {"name": "アオイ", "points": {"ev_raid": 500}},
        {"name": "ハルカ", "points": {"ev_raid": 300}}
    ]
})";

// Keeps a second view of the server's data beside the running server: a store on the same database
// and a catalog read from the same file. Direct score changes need both, because addEventScore
// takes the catalog along with the session.
class EventCommands : public CommandTest {
protected:
    // The events file is written before the server starts and before the catalog is loaded, so
    // both sides work from the same events. The store uses the server's own URL and data
    // directory; with others, rows written here would not show up in the replies.
    void SetUp() override {
        writeFile(env.dir.path() / "server" / "events.json", kEvents);
        server = std::make_unique<RunningServer>(env.options());
        store = server::openStore(env.options().databaseUrl, env.options().dataDir.string());
        catalog = server::EventCatalog::load(env.dir.path() / "server" / "events.json");
    }
    std::unique_ptr<server::Store> store;
    server::EventCatalog catalog;

    // The three values name the same player in different places: userId is sent with commands,
    // friendId appears in the ranking lists, and row is the accounts.id used by the tables and the
    // score functions.
    struct Player {
        std::string userId;
        int64_t friendId = 0;
        int64_t row = 0;
    };
    // The login reply supplies the two public numbers; the row id is looked up in the database
    // afterwards and stays 0 until that query has run.
    Player newPlayer() {
        auto reply = firstLogin();
        Player player{reply["userId"].GetString(), reply["friendId"].GetInt64()};
        store->transact(server::Access::Read, [&](server::Session& db) {
            player.row = db.query("SELECT id FROM accounts WHERE user_id = $1", {player.userId})[0].integer(0);
        });
        return player;
    }
    // This overload hides the base class's command, hence the qualified call. The extra text is
    // spliced in as JSON members and so begins with its own comma, as in R"(, "eventId":
    // "ev_raid")".
    rapidjson::Document command(const std::string& mode, const Player& player, const std::string& extra = "") {
        return CommandTest::command(mode, player.userId, extra);
    }
    // Adds to the player's points, or takes away if negative, without going through a command. The
    // closing 1000 is the time put on presents the points bring, which the reward test uses to
    // find them.
    void addPoints(const Player& player, int64_t points) {
        store->transact(server::Access::Write, [&](server::Session& db) {
            server::addEventScore(db, catalog, player.row, "ev_raid", points, 0, 1000);
        });
    }
    // (friend number, rank, score) of each entry.
    static std::vector<std::vector<int64_t>> ranks(const rapidjson::Value& list) {
        // Keeps the first three elements of an entry. Anything later, such as index 3 of a friend
        // entry, has to be read from the reply itself.
        std::vector<std::vector<int64_t>> out;
        for (const auto& e : list.GetArray()) out.push_back({e[0].GetInt64(), e[1].GetInt64(), e[2].GetInt64()});
        return out;
    }
};

TEST_P(EventCommands, ListsEveryEventWithThePlayersStanding) {
    const Player player = newPlayer();
    auto reply = command("listEvent", player);
    ASSERT_TRUE(reply["success"].IsTrue());
    const auto& events = reply["event"];
    ASSERT_TRUE(events.IsArray());
    ASSERT_EQ(events.Size(), 3u);
    const auto& raid = events[0];
    // The entry is read by position: 4 is the boss number, 5 the player's points, 6 the rank, 8
    // the point rewards and 13 the coin item. The size is asserted first because rapidjson does
    // not allow an index past the end.
    ASSERT_EQ(raid.Size(), 14u);
    EXPECT_STREQ(raid[0].GetString(), "ev_raid");
    EXPECT_EQ(raid[4].GetInt(), 2);
    EXPECT_EQ(raid[5].GetInt(), 0);
    EXPECT_EQ(raid[6].GetInt(), 0) << "no points yet: the rank is still being counted";
    ASSERT_EQ(raid[8].Size(), 2u);
    EXPECT_EQ(raid[8][0][0].GetInt(), 100);
    EXPECT_STREQ(raid[8][0][1].GetString(), "リング");
    EXPECT_EQ(raid[13].GetInt(), 302);
    // The event with form 8 is sent as a shorter entry of eight fields, so the positions used for
    // the raid above do not all exist here.
    EXPECT_EQ(events[1].Size(), 8u);
    EXPECT_TRUE(events[2][10].IsTrue());
    ASSERT_TRUE(reply["talk"].IsObject());
    EXPECT_EQ(reply["talk"]["talk_a"].Size(), 2u);

    addPoints(player, 300);
    reply = command("listEvent", player);
    EXPECT_EQ(reply["event"][0][5].GetInt(), 300);
    EXPECT_EQ(reply["event"][0][6].GetInt(), 3) << "tied with the third player, behind the two at 500";

    // The sample players are made once, however often the lists are asked for.
    command("listEvent", newPlayer());
    store->transact(server::Access::Read, [&](server::Session& db) {
        // Three listEvent calls from two players have run by now. A second row for the same name
        // would add another tied player and shift the ranks.
        EXPECT_EQ(db.query("SELECT count(*) FROM accounts WHERE user_name = 'ミナト'")[0].integer(0), 1);
    });
}

TEST_P(EventCommands, RankingsShareRanksOnEqualScoresAndFindThePlayer) {
    const Player player = newPlayer();
    const Player other = newPlayer();
    addPoints(player, 300);
    addPoints(other, 600);
    auto reply = command("rankingList", player, R"(, "eventId": "ev_raid")");
    ASSERT_TRUE(reply["success"].IsTrue());
    const auto top = ranks(reply["topRank"]);
    ASSERT_EQ(top.size(), 5u);
    std::vector<int64_t> topRanks;
    for (const auto& row : top) topRanks.push_back(row[1]);
    // The scores are 600, 500, 500, 300 and 300. Equal scores share a rank and the next score
    // skips the places taken, so 4 follows the two at 2, not 3.
    EXPECT_EQ(topRanks, (std::vector<int64_t>{1, 2, 2, 4, 4}));
    EXPECT_EQ(top[0][0], other.friendId);

    const auto around = ranks(reply["playerPosition"]);
    bool found = false;
    for (const auto& row : around) {
        if (row[0] != player.friendId) continue;
        found = true;
        EXPECT_EQ(row[1], 4);
        EXPECT_EQ(row[2], 300);
    }
    EXPECT_TRUE(found) << "the player's own row carries his friend number";

    // Friends only: the player and nobody else until they are friends.
    EXPECT_EQ(ranks(reply["friendRank"]).size(), 1u);
    // A friendship is stored as two rows, one for each direction, which is why both parameters
    // appear twice.
    store->transact(server::Access::Write, [&](server::Session& db) {
        db.run("INSERT INTO friendships (account_id, friend_account_id, created_at) VALUES ($1, $2, 0), ($2, $1, 0)",
               {player.row, other.row});
    });
    reply = command("rankingList", player, R"(, "eventId": "ev_raid")");
    const auto friends = ranks(reply["friendRank"]);
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0][0], other.friendId);
    EXPECT_TRUE(reply["friendRank"][0][3].IsTrue());

    // A player without points still finds himself, unranked.
    const Player fresh = newPlayer();
    reply = command("rankingList", fresh, R"(, "eventId": "ev_raid")");
    const auto mine = ranks(reply["playerPosition"]);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0][0], fresh.friendId);
    EXPECT_EQ(mine[0][1], 0);
}

TEST_P(EventCommands, FailuresCarryTheirTextTwice) {
    const Player player = newPlayer();
    // An unknown id, an id of the wrong JSON type and no id at all must each give a normal reply
    // with success false.
    for (const char* extra : {R"(, "eventId": "nothing")", R"(, "eventId": 5)", ""}) {
        auto reply = command("rankingList", player, extra);
        EXPECT_TRUE(reply["success"].IsFalse()) << extra;
        ASSERT_TRUE(reply["message"].IsString()) << extra;
        ASSERT_TRUE(reply["error"].IsString()) << extra;
        EXPECT_STREQ(reply["message"].GetString(), reply["error"].GetString());
    }
}

TEST_P(EventCommands, PointRewardsArriveOnceWhenTheirThresholdIsReached) {
    const Player player = newPlayer();
    // Counts the presents stamped 1000, the time addPoints passes, so presents created at another
    // time do not disturb the numbers.
    auto presents = [&] {
        int64_t count = 0;
        store->transact(server::Access::Read, [&](server::Session& db) {
            count = db.query("SELECT count(*) FROM presents WHERE account_id = $1 AND created_at = 1000", {player.row})[0].integer(0);
        });
        return count;
    };
    // The total runs 99, 100, 150, 650 against thresholds of 100 and 200: exactly 100 is enough,
    // 150 crosses nothing new, and 650 passes 200.
    addPoints(player, 99);
    EXPECT_EQ(presents(), 0);
    addPoints(player, 1);
    EXPECT_EQ(presents(), 1);
    addPoints(player, 50);
    EXPECT_EQ(presents(), 1) << "100 was reached before";
    addPoints(player, 500);
    EXPECT_EQ(presents(), 2);
    addPoints(player, -10000);
    store->transact(server::Access::Read, [&](server::Session& db) {
        EXPECT_EQ(server::eventStanding(db, player.row, "ev_raid").points, 0) << "points never go below 0";
    });
}

TEST_P(EventCommands, QuestsShowProgressAndDailyOnesCountFromMidnight) {
    const Player player = newPlayer();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t midnight = server::localDayStart(now);
    store->transact(server::Access::Write, [&](server::Session& db) {
        // One battle falls an hour before midnight, one a second after it and one now, so the
        // daily quest shows 2 of its goal of 3.
        for (int64_t at : {midnight - 3600, midnight + 1, now})
            db.run("INSERT INTO battles (account_id, area_id, party_idx, status, created_at) VALUES ($1, 'Bras_0001', 0, 9, $2)",
                   {player.row, at});
    });
    auto reply = command("questList", player);
    ASSERT_TRUE(reply["success"].IsTrue());
    const auto& normal = reply["quest"]["normal"];
    ASSERT_EQ(normal.Size(), 1u);
    ASSERT_EQ(normal[0].Size(), 6u);
    EXPECT_EQ(normal[0][4].GetInt(), 10);
    EXPECT_EQ(normal[0][5].GetInt(), 2) << "the fixture's starter kit has two characters";
    EXPECT_EQ(reply["quest"]["dairy"][0][5].GetInt(), 2) << "yesterday's win no longer counts";
    EXPECT_TRUE(reply.HasMember("userName")) << "the reply carries the user information";
}

INSTANTIATE_TEST_SUITE_P(Stores, EventCommands, ::testing::ValuesIn(kEveryStore), storeName);

TEST(EventCatalog, RefusesWhatTheClientCouldNotUse) {
    TempDir dir;
    const struct {
        const char* json;
        const char* why;
    } cases[] = {
        {R"({"events": [{"id": "../x", "type": "raid"}]})", "an id that names another folder"},
        {R"({"events": [{"id": "a", "type": "boss"}]})", "an unknown type"},
        {R"({"events": [{"id": "a", "type": "raid", "form": 9}]})", "a form the client has no reading for"},
        {R"({"events": [{"id": "a", "type": "raid"}, {"id": "a", "type": "raid"}]})", "an id twice"},
        {R"({"quests": {"normal": [{"key": "k", "description": "d", "reward": "key", "goal": 0, "counter": "avators"}]}})",
         "a goal of 0"},
        {R"({"events": [{"id": "a", "type": "raid", "pointRewards": [{"threshold": 1}]}]})", "a reward without text"},
    };
    // The cases parse as JSON and fail on their content. Each overwrites the same file, so the
    // load sees one case at a time.
    for (const auto& c : cases) {
        writeFile(dir.path() / "events.json", c.json);
        EXPECT_THROW(server::EventCatalog::load(dir.path() / "events.json"), server::ServerError) << c.why;
    }
    // A missing file is not an error: the catalog is simply empty.
    EXPECT_TRUE(server::EventCatalog::load(dir.path() / "missing.json").all().empty());
}

TEST(EventCatalog, DayStartsAtLocalMidnight) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t start = server::localDayStart(now);
    EXPECT_LE(start, now);
    // A day on which the clocks go back lasts 25 hours, so a bound of 24 could fail late on such a
    // day.
    EXPECT_GT(start, now - 25 * 3600);
    std::time_t t = static_cast<std::time_t>(start);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
    EXPECT_EQ(server::localDayStart(start), start);
    // One second before the start is already the previous day, and must give the same day start as
    // a moment an hour earlier.
    EXPECT_EQ(server::localDayStart(start - 1), server::localDayStart(start - 3600));
    EXPECT_NE(server::localDayStart(start - 1), start);
}

} // namespace
} // namespace servertest
