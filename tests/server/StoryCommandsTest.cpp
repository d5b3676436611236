#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

class StoryCommands : public CommandTest {
protected:
    // The sample quest maps, the server's own starter kit and the test switch.
    void SetUp() override { server = std::make_unique<RunningServer>(sampleOptions(env)); }

    rapidjson::Document state(const std::string& userId, const std::string& fields) {
        return command("testQuestState", userId, ", " + fields);
    }
    static int64_t traps(const rapidjson::Value& reply) {
        for (const auto& item : reply["items"].GetArray())
            if (std::string(item[3].GetString()) == "item_event_trap") return item[6].GetInt64();
        return 0;
    }

    rapidjson::Document send(const std::string& mode, const std::string& userId, const std::string& areaJson) {
        return command(mode, userId, R"(, "areaId": )" + areaJson);
    }
};

// A read story area counts as cleared on its map; an unlock sets the area's unlock flag and
// names the area. Both come back with the player state and may be repeated. An area is read
// only once the map shows it.
TEST_P(StoryCommands, FlagsOfReadAndUnlockedAreas) {
    const std::string userId = newAccount();
    EXPECT_TRUE(send("noBattleBlockRead", userId, R"("Bras_0003")")["success"].IsFalse());
    EXPECT_TRUE(send("unlockStory", userId, R"("Bras_0004")")["success"].IsFalse());
    ASSERT_TRUE(state(userId, R"("flags": ["Bras_Bras_0002_clear"])")["success"].IsTrue());
    for (int round = 0; round < 2; ++round) {
        auto read = send("noBattleBlockRead", userId, R"("Bras_0003")");
        ASSERT_TRUE(read["success"].IsTrue());
        EXPECT_TRUE(read["clearFlg"].HasMember("Bras_Bras_0003_clear"));
        EXPECT_STREQ(read["message"].GetString(), "城へ向かう道が開けた。");
        auto unlocked = send("unlockStory", userId, R"("Bras_0004")");
        ASSERT_TRUE(unlocked["success"].IsTrue());
        EXPECT_STREQ(unlocked["areaId"].GetString(), "Bras_0004");
        EXPECT_TRUE(unlocked["clearFlg"].HasMember("Bras_0004_unlock"));
        EXPECT_TRUE(unlocked["clearFlg"].HasMember("Bras_Bras_0003_clear"));
        EXPECT_EQ(unlocked["clearFlg"].MemberCount(), 3u);
    }
    // Maps whose names hold "_" keep them: the number follows the last one. Without a
    // "message" the reply has none.
    EXPECT_TRUE(send("noBattleBlockRead", userId, R"("raid_01_0002")")["success"].IsFalse());
    ASSERT_TRUE(send("noBattleBlockRead", userId, R"("raid_01_0001")")["success"].IsTrue());
    auto event = send("noBattleBlockRead", userId, R"("raid_01_0002")");
    ASSERT_TRUE(event["success"].IsTrue());
    EXPECT_TRUE(event["clearFlg"].HasMember("raid_01_raid_01_0002_clear"));
    EXPECT_FALSE(event.HasMember("message"));
}

// The server judges what the client's windows show: a battle area is not "read", an area the
// maps do not hold is refused, and an unlock needs every condition on the server's records.
TEST_P(StoryCommands, AreasAndConditionsAreJudgedOnTheServer) {
    const std::string userId = newAccount();
    ASSERT_TRUE(state(userId, R"("flags": ["Bras_Bras_0003_clear"])")["success"].IsTrue());
    struct Case {
        const char* mode;
        const char* area;
        const char* setup;
        bool success;
    };
    const Case cases[] = {
        {"noBattleBlockRead", R"("Bras_0001")", R"("ring": 3000)", false}, // holds a battle
        {"noBattleBlockRead", R"("Bras_0099")", R"("ring": 3000)", false}, // on no map
        {"unlockStory", R"("Bras_0001")", R"("ring": 3000)", false},       // has no lock
        {"unlockStory", R"("Bras_0004")", R"("ring": 499)", false},        // 500 rings needed
        {"unlockStory", R"("Bras_0004")", R"("ring": 500)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.area + " " + c.setup);
        ASSERT_TRUE(state(userId, c.setup)["success"].IsTrue());
        auto reply = send(c.mode, userId, c.area);
        EXPECT_EQ(reply["success"].IsTrue(), c.success);
        if (!c.success) {
            EXPECT_TRUE(reply.HasMember("error"));
        }
    }
    // The test switch's command does not exist without the switch.
    server::ServerOptions options = sampleOptions(env, false);
    server.reset();
    server = std::make_unique<RunningServer>(options);
    EXPECT_TRUE(state(userId, R"("ring": 1)")["success"].IsFalse());
}

// A trap takes one trap item and starts half an hour's cool-down.
TEST_P(StoryCommands, TrapsNeedAnItemAndTheCoolDown) {
    const std::string userId = newAccount();
    auto trap = [&] { return call(*server, R"({"mode": "useTrap", "userId": ")" + userId + R"("})"); };
    EXPECT_TRUE(trap()["success"].IsFalse()) << "no trap item";
    ASSERT_TRUE(state(userId, R"("traps": 2)")["success"].IsTrue());
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    auto used = trap();
    ASSERT_TRUE(used["success"].IsTrue());
    EXPECT_EQ(traps(used), 1);
    EXPECT_GE(used["lastUseTrap"].GetInt64(), before);
    EXPECT_LE(used["lastUseTrap"].GetInt64(), before + 5);
    auto cooling = trap();
    EXPECT_TRUE(cooling["success"].IsFalse());
    EXPECT_TRUE(cooling.HasMember("error"));
    ASSERT_TRUE(state(userId, R"("lastUseTrapAgo": 1795)")["success"].IsTrue());
    EXPECT_TRUE(trap()["success"].IsFalse()) << "five seconds left";
    ASSERT_TRUE(state(userId, R"("lastUseTrapAgo": 1801)")["success"].IsTrue());
    auto again = trap();
    ASSERT_TRUE(again["success"].IsTrue());
    EXPECT_EQ(traps(again), 0);
    ASSERT_TRUE(state(userId, R"("lastUseTrapAgo": 4000)")["success"].IsTrue());
    EXPECT_TRUE(trap()["success"].IsFalse()) << "none left";
}

// Area ids become stored flags: only "<map>_<number>" is taken, anything else fails and
// stores nothing.
TEST_P(StoryCommands, MalformedAreasAreRefused) {
    const std::string userId = newAccount();
    const char* areas[] = {
        R"("")", R"("Bras")", R"("_0003")", R"("Bras_")", R"("Bras_00a3")", R"("Br as_0003")",
        R"("Bras_0003\n")", R"("../Bras_0003")", R"("Bras_0003_clear")", R"(3)", R"(null)",
        R"("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA_0001")",
    };
    for (const char* mode : {"noBattleBlockRead", "unlockStory"}) {
        for (const char* area : areas) {
            SCOPED_TRACE(std::string(mode) + " " + area);
            auto reply = send(mode, userId, area);
            EXPECT_TRUE(reply["success"].IsFalse());
            EXPECT_TRUE(reply.HasMember("error"));
        }
    }
    auto home = call(*server, R"({"mode": "home", "userId": ")" + userId + R"("})");
    ASSERT_TRUE(home["success"].IsTrue());
    EXPECT_EQ(home["clearFlg"].MemberCount(), 0u);
    // Without an account there is no one to mark.
    EXPECT_TRUE(send("unlockStory", "nosuchaccount", R"("Bras_0004")")["success"].IsFalse());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoryCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
