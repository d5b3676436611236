// Raid and ranking bosses on the server: stamina, boss battles and their damage, help from
// friends, and rewards that are handed out once; on both stores.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

class BossCommands : public PlayerTest {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(options());
        userId = newAccount();
        ASSERT_TRUE(send("nameChange", R"("name": "隊長")")["success"].IsTrue());
        // Tests arrange their own bosses; the sample ones of a new player stay out.
        ASSERT_TRUE(state(R"("noSamples": true)")["success"].IsTrue());
    }

    virtual server::ServerOptions options() const { return sampleOptions(env); }

    rapidjson::Document state(const std::string& fields, const std::string& who = "") const {
        return send("testBossState", fields, who);
    }
    int64_t raid(const std::string& fields, const std::string& who = "") const {
        auto reply = state(R"("raid": {)" + fields + "}", who);
        EXPECT_TRUE(reply["success"].IsTrue());
        return reply["bossId"].GetInt64();
    }
    int64_t ranking(const std::string& fields, const std::string& who = "") const {
        auto reply = state(R"("ranking": {)" + fields + "}", who);
        EXPECT_TRUE(reply["success"].IsTrue());
        return reply["bossId"].GetInt64();
    }
    rapidjson::Document startRaid(int64_t bossId, const std::string& who = "") const {
        return send("battleStart",
                    R"("areaId": "raid_01_boss", "partyIdx": 0, "extraMember": 0, "eventBattleDataId": )" +
                        std::to_string(bossId),
                    who);
    }
    rapidjson::Document startRanking(int64_t bossId) const {
        return send("battleStart", R"("areaId": "rank_01_boss", "partyIdx": 0, "extraMember": 0, "togetherBossId": )" +
                                       std::to_string(bossId));
    }
    rapidjson::Document report(int64_t battleId, int status, int64_t damage, const std::string& extra = "",
                               const std::string& who = "") const {
        return send("stageEnd",
                    "\"battleId\": " + std::to_string(battleId) + ", \"status\": " + std::to_string(status) +
                        ", \"bossDamege\": " + std::to_string(damage) + R"(, "clearData": )" +
                        quoted(R"({"clearData": {}})") + R"(, "analysisData": "{}")" + extra,
                    who);
    }
    // The player's raid entry of `bossId`; a null value when it is not listed.
    rapidjson::Value raidEntry(rapidjson::Document& list, int64_t bossId) const {
        rapidjson::Value found;
        for (auto& entry : list["boss"].GetArray())
            if (entry[0].GetInt64() == bossId) found.CopyFrom(entry, list.GetAllocator());
        return found;
    }
    static size_t presents(const rapidjson::Value& reply) { return reply["presents"].Size(); }
    // A new account named `name` that accepted a friend request of `of` (the player by default).
    std::string newFriend(const std::string& name, const std::string& of = "") const {
        const std::string other = newAccount();
        const std::string asker = of.empty() ? userId : of;
        EXPECT_TRUE(send("nameChange", R"("name": ")" + name + "\"", other)["success"].IsTrue());
        EXPECT_TRUE(send("friendMaster", R"("status": "friendRequest", "memberId": )" + std::to_string(friendCode(other)),
                         asker)["success"].IsTrue());
        EXPECT_TRUE(send("friendMaster", R"("status": "friendAccept", "friendId": )" + std::to_string(friendCode(asker)),
                         other)["success"].IsTrue());
        return other;
    }
    int64_t friendCode(const std::string& who) const {
        return send("home", R"("token": "", "osType": "Android")", who)["friendId"].GetInt64();
    }
};

// Every boss battle spends one point: lastUseStamina := max(it, now − 5400) + 1800. Three
// points, then none; a recovery item fills the stamina, and none is spent when it is full or
// missing. A lastUseStamina ahead of the clock leaves no stamina at all.
TEST_P(BossCommands, StaminaIsSpentByBattlesAndRecoveredByTheItem) {
    const int64_t boss = raid(R"("hp": 3000)");
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)")["success"].IsTrue());
    int64_t expected = now() - 5400;
    for (int point = 0; point < 3; ++point) {
        auto started = startRaid(boss);
        ASSERT_TRUE(started["success"].IsTrue()) << point;
        expected += 1800;
        EXPECT_NEAR(started["lastUseStamina"].GetInt64(), expected, 3) << point;
        EXPECT_TRUE(started["raidBoss"].IsTrue());
    }
    auto refused = startRaid(boss);
    EXPECT_TRUE(refused["success"].IsFalse());
    EXPECT_STREQ(refused["message"].GetString(), "スタミナが足りません。");
    EXPECT_STREQ(refused["error"].GetString(), "スタミナが足りません。");

    EXPECT_TRUE(command("staminaRecovery", userId)["success"].IsFalse()) << "no recovery item";
    ASSERT_TRUE(state(R"("staminaItems": 2)")["success"].IsTrue());
    auto recovered = command("staminaRecovery", userId);
    ASSERT_TRUE(recovered["success"].IsTrue());
    EXPECT_NEAR(recovered["lastUseStamina"].GetInt64(), now() - 5400, 3);
    int64_t left = -1;
    for (const auto& item : recovered["items"].GetArray())
        if (std::string(item[3].GetString()) == "item_event_stamina") left = item[6].GetInt64();
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(command("staminaRecovery", userId)["success"].IsFalse()) << "already full";
    EXPECT_TRUE(startRaid(boss)["success"].IsTrue());

    ASSERT_TRUE(state(R"("lastUseStaminaAgo": -7200)")["success"].IsTrue());
    EXPECT_TRUE(startRaid(boss)["success"].IsFalse()) << "a stamina time ahead of the clock is no stamina";
}

// Only a living boss that has not ended, and only for its fighters; the boss enemy of the
// battle carries the boss number; a quest battle cannot be started on a boss area.
TEST_P(BossCommands, BattlesOnlyAgainstLivingBossesOfThePlayer) {
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)")["success"].IsTrue());
    const int64_t living = raid(R"("hp": 3000)");
    auto started = startRaid(living);
    ASSERT_TRUE(started["success"].IsTrue());
    bool bossFound = false;
    for (const auto& wave : started["battleDat"]["enemies"].GetArray())
        for (const auto& enemy : wave.GetArray()) bossFound = bossFound || enemy[0].GetInt() == 9004;
    EXPECT_TRUE(bossFound);

    const int64_t defeated = raid(R"("hp": 0)");
    const int64_t ended = raid(R"("hp": 500, "endIn": -10)");
    const int64_t endedRanking = ranking(R"("endIn": -10)");
    EXPECT_TRUE(startRaid(defeated)["success"].IsFalse());
    EXPECT_TRUE(startRaid(ended)["success"].IsFalse());
    EXPECT_TRUE(startRanking(endedRanking)["success"].IsFalse());
    EXPECT_TRUE(startRaid(living, newAccount())["success"].IsFalse()) << "not his boss";
    EXPECT_TRUE(send("battleStart", R"("areaId": "raid_01_boss", "partyIdx": 0, "extraMember": 0)")["success"].IsFalse());
    EXPECT_TRUE(send("battleStart", R"("areaId": "rank_01_boss", "partyIdx": 0, "extraMember": 0, "eventBattleDataId": )" +
                                        std::to_string(living))["success"].IsFalse())
        << "the area of another boss";
}

// The boss loses the reported damage, never below 0; the battle that brings a raid boss down
// shows the raid's score and leaves every fighter's reward waiting; the reward reaches the
// presents once however often it is collected. The damage counts as event points.
TEST_P(BossCommands, DamageFloorsAtZeroAndTheRaidRewardComesOnce) {
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)")["success"].IsTrue());
    const int64_t boss = raid(R"("hp": 1000)");
    auto first = startRaid(boss);
    ASSERT_TRUE(first["success"].IsTrue());
    auto hit = report(first["battleId"].GetInt64(), 1, 400);
    ASSERT_TRUE(hit["success"].IsTrue());
    EXPECT_FALSE(hit.HasMember("bossResult"));
    auto list = command("listEventBoss", userId);
    EXPECT_EQ(raidEntry(list, boss)[6].GetInt(), 600);

    auto second = startRaid(boss);
    ASSERT_TRUE(second["success"].IsTrue());
    auto won = report(second["battleId"].GetInt64(), 9, 5000);
    ASSERT_TRUE(won["success"].IsTrue());
    ASSERT_TRUE(won.HasMember("bossResult"));
    EXPECT_STREQ(won["bossResultType"].GetString(), "raid");
    ASSERT_EQ(won["bossResult"].Size(), 1u);
    EXPECT_EQ(won["bossResult"][0][1].GetInt(), 5400) << "his damage over both battles";
    list = command("listEventBoss", userId);
    auto entry = raidEntry(list, boss);
    ASSERT_TRUE(entry.IsArray());
    EXPECT_EQ(entry.Size(), 24u);
    EXPECT_EQ(entry[6].GetInt(), 0);
    EXPECT_EQ(entry[8].GetInt(), 0);
    EXPECT_EQ(entry[9].GetInt(), 1) << "his reward waits";
    bool counted = false;
    for (const auto& event : list["event"].GetArray())
        if (std::string(event[0].GetString()) == "raid_01") counted = event[5].GetInt() >= 5400;
    EXPECT_TRUE(counted) << "the damage became event points";

    const size_t before = presents(home());
    for (int round = 0; round < 2; ++round) {
        auto collected = send("updateEventBoss", R"("status": 2, "eventBattleDataId": )" + std::to_string(boss));
        ASSERT_TRUE(collected["success"].IsTrue()) << round;
        EXPECT_EQ(collected["score"].Size(), 1u);
        EXPECT_EQ(raidEntry(collected, boss)[9].GetInt(), 2) << "taken";
    }
    EXPECT_EQ(presents(home()), before + 1);
    EXPECT_TRUE(send("updateEventBoss", R"("status": 2, "eventBattleDataId": )" + std::to_string(raid(R"("hp": 10)")))
                    ["success"].IsFalse())
        << "a living boss has no result";
}

// A lost raid asks friends: only friends join, five fighters at most, once; "-1" asks nobody
// but uses up the request; a friend asked finds the boss in his own list.
TEST_P(BossCommands, HelpGoesToFriendsOnlyAndFiveFightersAtMost) {
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)")["success"].IsTrue());
    std::vector<std::string> friends;
    for (int i = 0; i < 5; ++i) friends.push_back(newFriend("助っ人" + std::to_string(i + 1)));
    const std::string stranger = newAccount();
    std::string ids = std::to_string(friendCode(stranger));
    for (const auto& f : friends) ids += "," + std::to_string(friendCode(f));

    const int64_t boss = raid(R"("hp": 3000)");
    auto started = startRaid(boss);
    ASSERT_TRUE(started["success"].IsTrue());
    ASSERT_TRUE(report(started["battleId"].GetInt64(), 1, 10, R"(, "helpIds": ")" + ids + "\"")["success"].IsTrue());
    auto list = command("listEventBoss", userId);
    auto entry = raidEntry(list, boss);
    ASSERT_TRUE(entry.IsArray());
    int fighters = 0;
    for (int slot = 0; slot < 5; ++slot) fighters += entry[10 + 3 * slot].GetStringLength() > 0 ? 1 : 0;
    EXPECT_EQ(fighters, 5);
    EXPECT_NE(entry[9].GetInt(), 0) << "help was asked";
    auto strangerList = command("listEventBoss", stranger);
    EXPECT_FALSE(raidEntry(strangerList, boss).IsArray());
    auto helperList = command("listEventBoss", friends[0]);
    auto helped = raidEntry(helperList, boss);
    ASSERT_TRUE(helped.IsArray());
    EXPECT_EQ(helped[8].GetInt(), 1);
    auto fifthList = command("listEventBoss", friends[4]);
    EXPECT_FALSE(raidEntry(fifthList, boss).IsArray()) << "no sixth fighter";
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)", friends[0])["success"].IsTrue());
    EXPECT_TRUE(startRaid(boss, friends[0])["success"].IsTrue()) << "a helper fights it";

    const int64_t alone = raid(R"("hp": 3000)");
    auto again = startRaid(alone);
    ASSERT_TRUE(again["success"].IsTrue());
    ASSERT_TRUE(report(again["battleId"].GetInt64(), 1, 10, R"(, "helpIds": "-1")")["success"].IsTrue());
    list = command("listEventBoss", userId);
    entry = raidEntry(list, alone);
    EXPECT_NE(entry[9].GetInt(), 0);
    EXPECT_EQ(entry[13].GetStringLength(), 0u);
}

// A ranking boss: every player's damage adds up on the one boss; once it is over, its result
// ranks the fighters (equal damage shares a rank) and gives the reward once; without damage
// the ranking is empty; a boss still running has no result.
TEST_P(BossCommands, RankingResultOnceAndOnlyWhenOver) {
    ASSERT_TRUE(state(R"("lastUseStaminaAgo": 86400)")["success"].IsTrue());
    const int64_t running = ranking(R"("hp": 50000)");
    auto started = startRanking(running);
    ASSERT_TRUE(started["success"].IsTrue());
    EXPECT_TRUE(started["togetherBoss"].IsTrue());
    ASSERT_TRUE(report(started["battleId"].GetInt64(), 9, 700)["success"].IsTrue());
    auto list = send("listTogetherBoss", R"("eventId": "rank_01")");
    ASSERT_TRUE(list["success"].IsTrue());
    bool seen = false;
    for (const auto& entry : list["boss"].GetArray()) {
        if (entry[0].GetInt64() != running) continue;
        seen = true;
        EXPECT_EQ(entry.Size(), 12u);
        EXPECT_EQ(entry[6].GetInt(), 49300);
        EXPECT_EQ(entry[8].GetInt(), 700);
        EXPECT_FALSE(entry[10].GetBool());
    }
    EXPECT_TRUE(seen);
    auto early = send("togetherBossResult", R"("togetherBossId": )" + std::to_string(running));
    EXPECT_TRUE(early["success"].IsFalse());

    const int64_t ended = ranking(R"("endIn": -5, "damage": 300)");
    const std::string rival = newAccount();
    ASSERT_TRUE(state(R"("noSamples": true, "scoreOn": {"bossId": )" + std::to_string(ended) + R"(, "damage": 300})", rival)
                    ["success"].IsTrue());
    const size_t before = presents(home());
    for (int round = 0; round < 2; ++round) {
        auto result = send("togetherBossResult", R"("togetherBossId": )" + std::to_string(ended));
        ASSERT_TRUE(result["success"].IsTrue()) << round;
        ASSERT_EQ(result["score"].Size(), 2u);
        int own = 0;
        for (const auto& row : result["score"].GetArray()) {
            EXPECT_EQ(row[0].GetInt(), 1) << "equal damage, equal rank";
            EXPECT_DOUBLE_EQ(row[1].GetDouble(), 50.0);
            if (row[5].GetBool()) {
                ++own;
                EXPECT_GE(row[2].GetInt(), 0) << "received";
            } else {
                EXPECT_LT(row[2].GetInt(), 0) << "the rival has not collected yet";
            }
        }
        EXPECT_EQ(own, 1);
    }
    EXPECT_EQ(presents(home()), before + 1);
    list = send("listTogetherBoss", R"("eventId": "rank_01")");
    for (const auto& entry : list["boss"].GetArray()) {
        if (entry[0].GetInt64() == ended) {
            EXPECT_NE(entry[9].GetInt(), -1) << "no reward waits any more";
        }
    }
    auto none = send("togetherBossResult", R"("togetherBossId": )" + std::to_string(ended), newAccount());
    ASSERT_TRUE(none["success"].IsTrue());
    EXPECT_EQ(none["score"].Size(), 0u);
}

// A new player's first look at the lists finds the sample bosses: his own living raid, a
// defeated one with its reward waiting, a friend's asking for help; on the ranking event an
// ended boss with his score and a living one.
TEST_P(BossCommands, ANewPlayerFindsTheSampleBosses) {
    const std::string player = newAccount();
    newFriend("先輩", player);
    auto list = command("listEventBoss", player);
    ASSERT_TRUE(list["success"].IsTrue());
    int living = 0, waiting = 0, asked = 0;
    for (const auto& entry : list["boss"].GetArray()) {
        ASSERT_EQ(entry.Size(), 24u);
        const int slot = entry[8].GetInt();
        if (entry[6].GetInt() > 0 && slot == 0) ++living;
        if (entry[6].GetInt() == 0 && entry[9 + 3 * slot].GetInt() == 1) ++waiting;
        if (slot != 0) {
            ++asked;
            EXPECT_GT(entry[10].GetStringLength(), 0u) << "the friend who asked";
        }
    }
    EXPECT_EQ(living, 1);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(asked, 1);
    auto again = command("listEventBoss", player);
    EXPECT_EQ(again["boss"].Size(), list["boss"].Size()) << "seeded once";
    auto ranked = send("listTogetherBoss", R"("eventId": "rank_01")", player);
    int over = 0, open = 0;
    for (const auto& entry : ranked["boss"].GetArray()) {
        if (entry[4].GetInt64() <= now() && entry[8].GetInt() > 0) ++over;
        if (entry[4].GetInt64() > now() && entry[6].GetInt() > 0) ++open;
    }
    EXPECT_GE(over, 1);
    EXPECT_GE(open, 1);
    EXPECT_TRUE(send("listTogetherBoss", R"("eventId": "nothing")", player)["success"].IsFalse());
}

INSTANTIATE_TEST_SUITE_P(Stores, BossCommands, ::testing::ValuesIn(kEveryStore), storeName);

// The raid map's own stages, on a server with a fixed seed, so the draws repeat on every run.
class RaidMapFinds : public BossCommands {
protected:
    server::ServerOptions options() const override {
        auto seeded = sampleOptions(env);
        seeded.seed = 22;
        return seeded;
    }
    // A quest-stage report as the client sends it: no boss members.
    rapidjson::Document questReport(int64_t battleId, int status, const std::string& requestId = "") const {
        return send("stageEnd", "\"battleId\": " + std::to_string(battleId) + ", \"status\": " + std::to_string(status) +
                                    R"(, "clearData": )" + quoted(R"({"clearData": {}})") + R"(, "analysisData": "{}")" +
                                    (requestId.empty() ? "" : R"(, "requestId": ")" + requestId + "\""));
    }
    size_t raidCount() const { return command("listEventBoss", userId)["boss"].Size(); }
    int newBosses() const {
        auto events = command("listEvent", userId);
        for (const auto& event : events["event"].GetArray())
            if (std::string(event[0].GetString()) == "raid_01") return event[12].GetInt();
        return -1;
    }
};

// A cleared stage of the raid map may wake the raid boss for the player who cleared it: the
// reply names it ("eventBoss"), the event counts a new boss, and the list holds his own living
// boss at full strength, which he can fight. Lost stages and other maps' stages find nothing,
// and a report sent again (with or without its request id) finds no second boss.
TEST_P(RaidMapFinds, AClearedRaidStageFindsTheRaidBossOnce) {
    struct Case {
        const char* areaId;
        int status;
        bool mayFind;
    };
    const Case cases[] = {{"raid_01_0003", 1, false}, {"Bras_0001", 9, false}, {"raid_01_0003", 9, true}};
    int found = 0, missed = 0;
    for (const Case& c : cases) {
        for (int round = 0; round < (c.mayFind ? 12 : 3); ++round) {
            SCOPED_TRACE(std::string(c.areaId) + " status " + std::to_string(c.status) + " round " + std::to_string(round));
            const size_t before = raidCount();
            auto started = send("battleStart", R"("areaId": ")" + std::string(c.areaId) + R"(", "partyIdx": 0, "extraMember": 0)");
            ASSERT_TRUE(started["success"].IsTrue()) << envelope::writeCompactJson(started);
            EXPECT_FALSE(started.HasMember("raidBoss"));
            const int64_t battleId = started["battleId"].GetInt64();
            const std::string requestId = "a" + std::to_string(battleId);
            auto ended = questReport(battleId, c.status, requestId);
            ASSERT_TRUE(ended["success"].IsTrue()) << envelope::writeCompactJson(ended);
            const bool finds = ended.HasMember("eventBoss");
            if (!c.mayFind) {
                EXPECT_FALSE(finds);
                EXPECT_EQ(raidCount(), before);
                continue;
            }
            if (!finds) {
                ++missed;
                EXPECT_EQ(raidCount(), before);
                continue;
            }
            ++found;
            EXPECT_STREQ(ended["eventBoss"].GetString(), "地下の大蛇");
            EXPECT_EQ(newBosses(), 1) << "the event page's boss list glows";
            auto list = command("listEventBoss", userId);
            ASSERT_EQ(list["boss"].Size(), before + 1);
            EXPECT_EQ(newBosses(), 0) << "seen in the list";
            const auto& boss = list["boss"][list["boss"].Size() - 1];
            ASSERT_EQ(boss.Size(), 24u);
            EXPECT_STREQ(boss[1].GetString(), "raid_01");
            EXPECT_STREQ(boss[2].GetString(), "raid_01_boss");
            EXPECT_EQ(boss[3].GetInt(), 9004);
            EXPECT_NEAR(boss[4].GetInt64(), now() + 3 * 3600, 5);
            EXPECT_GT(boss[6].GetInt(), 0);
            EXPECT_EQ(boss[6].GetInt(), boss[7].GetInt());
            EXPECT_EQ(boss[8].GetInt(), 0) << "he found it";
            EXPECT_EQ(boss[9].GetInt(), 0) << "help may still be asked";
            EXPECT_STREQ(boss[10].GetString(), "隊長");

            // The reply was lost: the same request gets the same answer, a bare resend the
            // battle's first result; neither wakes another boss.
            auto replayed = questReport(battleId, c.status, requestId);
            ASSERT_TRUE(replayed["success"].IsTrue());
            ASSERT_TRUE(replayed.HasMember("eventBoss"));
            EXPECT_STREQ(replayed["eventBoss"].GetString(), "地下の大蛇");
            auto resent = questReport(battleId, c.status);
            ASSERT_TRUE(resent["success"].IsTrue());
            EXPECT_EQ(resent["resultRing"].GetInt(), ended["resultRing"].GetInt());
            EXPECT_EQ(raidCount(), before + 1);
            EXPECT_EQ(newBosses(), 0);

            if (found > 1) continue; // one fight is enough, and stamina is three points
            auto fight = startRaid(boss[0].GetInt64());
            EXPECT_TRUE(fight["success"].IsTrue()) << "the finder fights his boss";
            EXPECT_TRUE(fight["raidBoss"].IsTrue());
        }
    }
    EXPECT_GE(found, 1) << "twelve clears at even odds";
    EXPECT_GE(missed, 1) << "finding is a chance, not a rule";
}

INSTANTIATE_TEST_SUITE_P(Stores, RaidMapFinds, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
