#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

class StoryCommands : public ::testing::TestWithParam<StoreKind> {
protected:
    ServerTest env{GetParam()};
    std::unique_ptr<RunningServer> server = std::make_unique<RunningServer>(env.options());

    std::string newAccount() {
        auto reply = call(*server, R"({"mode": "login", "userId": "", "token": "", "osType": "Android"})");
        EXPECT_TRUE(reply["success"].IsTrue());
        return reply["userId"].GetString();
    }
    rapidjson::Document send(const std::string& mode, const std::string& userId, const std::string& areaJson) {
        return call(*server, R"({"mode": ")" + mode + R"(", "userId": ")" + userId + R"(", "areaId": )" + areaJson + "}");
    }
};

// A read story area counts as cleared on its map; an unlock sets the area's unlock flag and
// names the area. Both come back with the player state and may be repeated.
TEST_P(StoryCommands, FlagsOfReadAndUnlockedAreas) {
    const std::string userId = newAccount();
    for (int round = 0; round < 2; ++round) {
        auto read = send("noBattleBlockRead", userId, R"("Bras_0003")");
        ASSERT_TRUE(read["success"].IsTrue());
        EXPECT_TRUE(read["clearFlg"].HasMember("Bras_Bras_0003_clear"));
        auto unlocked = send("unlockStory", userId, R"("Bras_0004")");
        ASSERT_TRUE(unlocked["success"].IsTrue());
        EXPECT_STREQ(unlocked["areaId"].GetString(), "Bras_0004");
        EXPECT_TRUE(unlocked["clearFlg"].HasMember("Bras_0004_unlock"));
        EXPECT_TRUE(unlocked["clearFlg"].HasMember("Bras_Bras_0003_clear"));
        EXPECT_EQ(unlocked["clearFlg"].MemberCount(), 2u);
    }
    // Maps whose names hold "_" keep them: the number follows the last one.
    auto event = send("noBattleBlockRead", userId, R"("raid_01_0002")");
    ASSERT_TRUE(event["success"].IsTrue());
    EXPECT_TRUE(event["clearFlg"].HasMember("raid_01_raid_01_0002_clear"));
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
