/*
 * Sends JSON commands to a running server and checks the replies about accounts: first login,
 * take-over by password, change of name, many logins at once and a restart. Each test gets its own
 * server from SetUp and runs once for each store in kEveryStore, so the stores have to behave
 * alike. A test usually makes an account first and passes its id to the later commands. A refused
 * command still gets a full reply, with success false and an error text. The restart test builds
 * its second server from the same options, so that it finds the data of the first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace servertest {
namespace {

class AccountCommands : public CommandTest {
protected:
    void SetUp() override { server = std::make_unique<RunningServer>(env.options()); }
};

TEST_P(AccountCommands, FirstLoginCreatesAnAccountWithTheStarterKit) {
    auto reply = call(*server, R"({"mode": "login", "userId": "", "token": "t", "osType": "Android"})");
    ASSERT_TRUE(reply["success"].IsTrue());
    const std::string userId = reply["userId"].GetString();
    EXPECT_EQ(userId.size(), 24u);
    EXPECT_STREQ(reply["userName"].GetString(), "");
    EXPECT_EQ(reply["ring"].GetInt(), 500);
    EXPECT_EQ(reply["key"].GetInt(), 7);
    EXPECT_EQ(reply["ringRainbow"].GetInt(), 3);

    // Two characters lead party 0; the sword is carried by the first, who holds a copy of it.
    const auto& avators = reply["avators"];
    // The ids that join characters, party and weapon are made by the server, so they are compared
    // with each other and not with fixed numbers.
    ASSERT_EQ(avators.Size(), 2u);
    const auto& party = reply["party"];
    ASSERT_EQ(party.Size(), 3u);
    EXPECT_EQ(party[0][0].GetInt(), avators[0][0].GetInt());
    EXPECT_EQ(party[0][1].GetInt(), avators[1][0].GetInt());
    // A place in the party that nobody fills holds 0.
    EXPECT_EQ(party[0][2].GetInt(), 0);
    EXPECT_EQ(party[1].Size(), 4u);
    EXPECT_EQ(reply["mainParty"].GetInt(), 0);
    for (const auto& avator : avators.GetArray()) {
        // Rows are plain arrays read by position, so the length is part of the agreement with the
        // client: a field added in the middle would shift all that follow.
        ASSERT_EQ(avator.Size(), 27u);
        EXPECT_EQ(avator[3].GetInt(), 1);
    }
    // Level-1 status from the growth values: floor(120 x 0.3) hit points, floor(45 x 0.3) attack.
    EXPECT_EQ(avators[0][5].GetInt(), 36);
    // 45 x 0.3 is 13.5, and cutting it down gives 13; rounding would give 14.
    EXPECT_EQ(avators[0][4].GetInt(), 13);
    EXPECT_STREQ(avators[0][23].GetString(), "normal");
    const auto& weapons = reply["weapons"];
    ASSERT_EQ(weapons.Size(), 1u);
    // The link runs both ways: the weapon row names its carrier in column 17, and the carrier
    // holds a copy of the weapon in column 22. The second character carries nothing and has an
    // empty array there.
    EXPECT_EQ(weapons[0][17].GetInt(), avators[0][0].GetInt());
    ASSERT_EQ(avators[0][22].Size(), 23u);
    EXPECT_EQ(avators[0][22][0].GetInt(), weapons[0][0].GetInt());
    EXPECT_EQ(avators[1][22].Size(), 0u);

    ASSERT_EQ(reply["presents"].Size(), 1u);
    EXPECT_STREQ(reply["presents"][0][1].GetString(), "key");
    EXPECT_EQ(reply["friends"].Size(), 4u);
    EXPECT_TRUE(reply["clearFlg"].IsObject());
    EXPECT_FALSE(reply.HasMember("catalogVersion"));
    EXPECT_FALSE(reply.HasMember("event"));
    ASSERT_TRUE(reply.HasMember("tutorial"));
    EXPECT_STREQ(reply["tutorial"][0].GetString(), "firstGacha");

    // "home" returns the same account; the starter tutorial is handed out only once.
    auto home = call(*server, request("home", userId));
    ASSERT_TRUE(home["success"].IsTrue());
    EXPECT_EQ(home["userId"].GetString(), userId);
    EXPECT_EQ(home["friendId"].GetInt64(), reply["friendId"].GetInt64());
    EXPECT_FALSE(home.HasMember("tutorial"));

    // Another first login is another account.
    EXPECT_NE(newAccount(), userId);
}

TEST_P(AccountCommands, CommandsOtherThanLoginNeedAKnownAccount) {
    const std::string cases[] = {
        R"({"mode": "home", "userId": "nosuchaccount"})",
        R"({"mode": "home", "userId": ""})",
        R"({"mode": "getPassword", "userId": "nosuchaccount"})",
        R"({"mode": "getPassword"})",
        R"({"mode": "getPassword", "userId": 5})",
        R"({"mode": "nameChange", "userId": "", "name": "たろう"})",
        R"({"mode": "login", "userId": "nosuchaccount"})",
        R"({"mode": "login", "userId": null})",
        // Values no store can hold or no client sends: a failure reply, never a fault.
        R"({"mode": "home", "userId": "ab\u0000cd"})",
        R"({"mode": "login", "userId": "", "token": "a\u0000b"})",
        R"({"mode": "login", "userId": "", "osType": 5})",
        R"({"mode": "login", "userId": "", "token": ["t"]})",
        R"({"mode": "moveUser", "userId": "", "restoreId": "ab\u0000", "restorePass": "x"})",
    };
    for (const auto& text : cases) {
        auto reply = call(*server, text);
        EXPECT_TRUE(reply["success"].IsFalse()) << text;
        EXPECT_TRUE(reply["error"].IsString()) << text;
        // A refusal must not carry a password, even when the command asked for one.
        EXPECT_FALSE(reply.HasMember("password")) << text;
    }
}

TEST_P(AccountCommands, TakeOverChecksThePassword) {
    const std::string userId = newAccount();
    auto shown = call(*server, request("getPassword", userId));
    ASSERT_TRUE(shown["success"].IsTrue());
    const std::string password = shown["password"].GetString();
    EXPECT_EQ(password.size(), 16u);
    // Asking again returns the same password, so one written down earlier keeps working. Another
    // account gets a different one.
    EXPECT_EQ(call(*server, request("getPassword", userId))["password"].GetString(), password);
    EXPECT_NE(call(*server, request("getPassword", newAccount()))["password"].GetString(), password);

    std::string wrong = password;
    // Changes one character to one that surely differs and keeps the length, so the password fails
    // on its content and not on its size.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    struct Case {
        std::string restoreId, restorePass;
        bool ok;
    };
    // The 15-character case makes sure that a matching beginning is not enough, and the last case
    // that two empty values do not match each other.
    const Case cases[] = {
        {userId, password, true},
        {userId, wrong, false},
        {userId, password.substr(0, 15), false},
        {userId, "", false},
        {"nosuchaccount", password, false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        auto reply = call(*server, request("moveUser", "", R"(, "restoreId": ")" + c.restoreId + R"(", "restorePass": ")" +
                                                               c.restorePass + "\""));
        EXPECT_EQ(reply["success"].IsTrue(), c.ok) << c.restoreId << " / " << c.restorePass;
        if (c.ok) {
            EXPECT_EQ(reply["userId"].GetString(), userId);
            EXPECT_EQ(reply["avators"].Size(), 2u);
        } else {
            EXPECT_TRUE(reply["error"].IsString());
            // A failed take-over returns no account id, whether the id or the password was wrong.
            EXPECT_FALSE(reply.HasMember("userId"));
        }
    }
    auto typed = call(*server, R"({"mode": "moveUser", "userId": "", "restoreId": 7, "restorePass": "x"})");
    EXPECT_TRUE(typed["success"].IsFalse());
}

TEST_P(AccountCommands, NameChangeAcceptsTwoToEightCharacters) {
    const std::string userId = newAccount();
    struct Case {
        std::string nameJson;
        bool ok;
    };
    // Length counts characters, not bytes: the eight katakana take 24 bytes in UTF-8 and pass,
    // nine are refused. The names with a newline or a zero character are three long and fail for
    // those characters alone.
    const Case cases[] = {
        {R"("ab")", true},
        {R"("ブラスブラスブラ")", true},
        {R"("a")", false},
        {R"("ブラスブラスブラス")", false},
        {R"("a\nb")", false},
        {R"("a\u0000b")", false},
        {R"(12)", false},
        {R"(["ab"])", false},
    };
    for (const auto& c : cases) {
        // The name goes into the request as raw JSON, so a case can also send a number or an
        // array.
        auto reply = call(*server, request("nameChange", userId, R"(, "name": )" + c.nameJson));
        EXPECT_EQ(reply["success"].IsTrue(), c.ok) << c.nameJson;
    }
    auto missing = call(*server, request("nameChange", userId));
    EXPECT_TRUE(missing["success"].IsFalse());
    // The last accepted name stays.
    EXPECT_STREQ(call(*server, request("home", userId))["userName"].GetString(), "ブラスブラスブラ");
}

TEST_P(AccountCommands, ConcurrentFirstLoginsMakeDistinctCompleteAccounts) {
    constexpr int kThreads = 8, kEach = 15;
    // One list for each thread, all made before the threads start. Each thread adds only to its
    // own, so no lock is needed, and the lists are read after the joins.
    std::vector<std::vector<std::pair<std::string, int64_t>>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto reply = call(*server, R"({"mode": "login", "userId": ""})");
                // An incomplete reply is left out instead of failing inside the thread. It then
                // shows as a total below 8 x 15 = 120.
                if (reply.HasMember("userId") && reply["avators"].Size() == 2) {
                    made[t].emplace_back(reply["userId"].GetString(), reply["friendId"].GetInt64());
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> ids;
    std::set<int64_t> friendIds;
    for (const auto& list : made) {
        for (const auto& [id, friendId] : list) {
            ids.insert(id);
            friendIds.insert(friendId);
        }
    }
    // Sets drop repeated values, so an id handed out twice also lowers the count.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(friendIds.size(), ids.size());
    // Each account owns exactly its own starter characters.
    auto home = call(*server, request("home", *ids.begin()));
    EXPECT_EQ(home["avators"].Size(), 2u);
    EXPECT_EQ(home["party"][0][0].GetInt(), home["avators"][0][0].GetInt());
}

TEST_P(AccountCommands, AccountsAndPasswordsSurviveARestart) {
    const std::string userId = newAccount();
    call(*server, request("nameChange", userId, R"(, "name": "たろう")"));
    const std::string password = call(*server, request("getPassword", userId))["password"].GetString();
    // The first server has to be gone before the next one opens the same data.
    server.reset();

    struct stat info {};
    ASSERT_EQ(::stat((env.dir.path() / "data" / "server.key").c_str(), &info), 0);
    // The mask leaves just the permission bits. The key file may be read and written by its owner
    // and by nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    server = std::make_unique<RunningServer>(env.options());
    auto home = call(*server, request("home", userId));
    ASSERT_TRUE(home["success"].IsTrue());
    EXPECT_STREQ(home["userName"].GetString(), "たろう");
    // A password shown before the restart has to stay valid, since the player may have noted it
    // for a later take-over.
    EXPECT_EQ(call(*server, request("getPassword", userId))["password"].GetString(), password);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
