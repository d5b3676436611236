/*
 * Drives the social side of the server over HTTP (friend requests, presents, point exchange and
 * support messages) and checks the JSON or HTML that comes back. The main fixture starts a server,
 * then opens a second store on the same database. Commands go through the server, while states
 * that commands cannot easily produce are written straight into the tables, and later replies show
 * whether the server picks those rows up. A second, smaller suite starts its own server with a
 * custom starter file and looks only at the first login of a new player. Both suites run once for
 * each store kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "server/core/Store.h"

namespace servertest {
namespace {

class SocialCommands : public CommandTest {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(env.options());
        // Opened after the server has started, because nothing here migrates the database: the
        // tables the helpers use must already be there.
        store = server::openStore(env.options().databaseUrl, env.options().dataDir.string());
    }
    // The test's own way into the server's database, beside the commands. As a member of the
    // derived class it is closed before the base class's members are destroyed.
    std::unique_ptr<server::Store> store;

    // A player goes by two identities: userId says who sends a command, friendId is the code by
    // which other players name him.
    struct Player {
        std::string userId;
        int64_t friendId = 0;
    };
    Player newPlayer() {
        auto reply = firstLogin();
        return {reply["userId"].GetString(), reply["friendId"].GetInt64()};
    }
    using CommandTest::command;
    // Declaring this overload would hide the base class's command, hence the using-declaration
    // above. The extra text is spliced into the request as raw JSON members, so it has to begin
    // with a comma.
    rapidjson::Document command(const std::string& mode, const Player& player, const std::string& extra = "") {
        return command(mode, player.userId, extra);
    }
    // The key differs by action: requests name the other player under "memberId", accepts and
    // deletes under "friendId". The value goes in unquoted, so a request to code 7 adds ,
    // "status": "friendRequest", "memberId": 7 to the command.
    rapidjson::Document friendMaster(const Player& player, const std::string& status, const std::string& key,
                                     int64_t value) {
        return command("friendMaster", player,
                       R"(, "status": ")" + status + R"(", ")" + key + R"(": )" + std::to_string(value));
    }
    // The friend codes of one of the four lists.
    static std::vector<int64_t> list(const rapidjson::Document& reply, size_t k) {
        // By index the lists are 0 friends, 1 requests sent, 2 requests received and 3 search
        // results. The code is element 0 of each member.
        std::vector<int64_t> codes;
        for (const auto& member : reply["friends"][static_cast<rapidjson::SizeType>(k)].GetArray()) {
            codes.push_back(member[0].GetInt64());
        }
        return codes;
    }
    void sql(const std::string& text, server::SqlParams params = {}) {
        // Copied into a vector so that the parameters can be picked by index; each count from one
        // to three is then spelled out as its own braced list.
        std::vector<server::SqlParam> copy(params);
        store->transact(server::Access::Write, [&](server::Session& db) {
            switch (copy.size()) {
            case 1: db.run(text, {copy[0]}); break;
            case 2: db.run(text, {copy[0], copy[1]}); break;
            default: db.run(text, {copy[0], copy[1], copy[2]}); break;
            }
        });
    }
    // The row id is what other tables use to point at an account; it is neither the userId nor the
    // friend code. The player must exist, since the first row is read without a check.
    int64_t accountRow(const Player& player) {
        int64_t id = 0;
        store->transact(server::Access::Read, [&](server::Session& db) {
            id = db.query("SELECT id FROM accounts WHERE user_id = $1", {player.userId})[0].integer(0);
        });
        return id;
    }
    // Puts a present into the box without any command. The itemId matters for kinds that name a
    // thing, such as "item" or "background"; amounts of rings, keys or points leave it at 0.
    void givePresent(const Player& player, const std::string& kind, int64_t amount, int64_t itemId = 0) {
        store->transact(server::Access::Write, [&](server::Session& db) {
            db.run("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) "
                   "VALUES ((SELECT id FROM accounts WHERE user_id = $1), $2, $3, 'gift', $4, 0)",
                   {player.userId, kind, amount, itemId});
        });
    }
};

TEST_P(SocialCommands, FriendRequestsAcceptsAndDeletesFollowTheRules) {
    const Player a = newPlayer(), b = newPlayer(), c = newPlayer();
    EXPECT_TRUE(friendMaster(a, "friendRequest", "memberId", a.friendId)["success"].IsFalse()) << "oneself";
    EXPECT_TRUE(friendMaster(a, "friendRequest", "memberId", 999999999999)["success"].IsFalse()) << "nobody";

    auto sent = friendMaster(a, "friendRequest", "memberId", b.friendId);
    ASSERT_TRUE(sent["success"].IsTrue());
    EXPECT_EQ(list(sent, 1), std::vector<int64_t>{b.friendId});
    EXPECT_TRUE(friendMaster(a, "friendRequest", "memberId", b.friendId)["success"].IsFalse()) << "twice";
    // A request in the opposite direction does not count as an acceptance; b has to accept
    // explicitly.
    EXPECT_TRUE(friendMaster(b, "friendRequest", "memberId", a.friendId)["success"].IsFalse()) << "back while pending";
    EXPECT_TRUE(friendMaster(a, "friendAccept", "friendId", b.friendId)["success"].IsFalse()) << "own request";

    // Without a status the command changes nothing and just returns the four lists.
    auto received = command("friendMaster", b);
    ASSERT_EQ(list(received, 2), std::vector<int64_t>{a.friendId});
    // The member array: name, not yet a friend, a support character of 27 elements, member = code.
    const auto& member = received["friends"][2][0];
    ASSERT_EQ(member.Size(), 7u);
    EXPECT_EQ(member[2].GetInt(), 0);
    EXPECT_EQ(member[4].Size(), 27u);
    EXPECT_EQ(member[6].GetInt64(), a.friendId);

    // Accepting moves the entry on both sides at once: from list 2 to list 0 for b, and from list
    // 1 to list 0 for a. Element 2 of the member turns from 0 to 1 with it.
    auto accepted = friendMaster(b, "friendAccept", "friendId", a.friendId);
    ASSERT_TRUE(accepted["success"].IsTrue());
    EXPECT_EQ(list(accepted, 0), std::vector<int64_t>{a.friendId});
    EXPECT_TRUE(list(accepted, 2).empty());
    auto other = command("friendMaster", a);
    EXPECT_EQ(list(other, 0), std::vector<int64_t>{b.friendId}) << "both sides";
    EXPECT_TRUE(list(other, 1).empty());
    EXPECT_EQ(other["friends"][0][0][2].GetInt(), 1);
    EXPECT_TRUE(friendMaster(a, "friendRequest", "memberId", b.friendId)["success"].IsFalse()) << "already friends";

    // Search by code fills list 3; no match leaves it empty with a message.
    auto found = command("friendMaster", a, R"(, "status": "friendSearch", "id": ")" + std::to_string(c.friendId) + "\"");
    EXPECT_EQ(list(found, 3), std::vector<int64_t>{c.friendId});
    EXPECT_FALSE(found.HasMember("message"));
    // No code, a code that is not a number, the player's own code, and twenty digits, which is
    // more than a 64-bit integer holds. A search without a match is still a successful command.
    for (const std::string& code : {std::string(), std::string("12x"), std::to_string(a.friendId), std::string("99999999999999999999")}) {
        auto none = command("friendMaster", a, R"(, "status": "friendSearch", "id": ")" + code + "\"");
        ASSERT_TRUE(none["success"].IsTrue()) << code;
        EXPECT_TRUE(list(none, 3).empty()) << code;
        EXPECT_TRUE(none["message"].IsString()) << code;
    }

    // Delete: a friend on both sides, a sent request, a received one; nothing left to delete fails.
    EXPECT_TRUE(list(friendMaster(a, "friendDelete", "friendId", b.friendId), 0).empty());
    EXPECT_TRUE(list(command("friendMaster", b), 0).empty());
    // From here on friendDelete also withdraws a request that a sent, and then turns down one that
    // c sent; in the second case the entry must vanish from c's sent list too.
    ASSERT_TRUE(friendMaster(a, "friendRequest", "memberId", c.friendId)["success"].IsTrue());
    EXPECT_TRUE(list(friendMaster(a, "friendDelete", "friendId", c.friendId), 1).empty());
    ASSERT_TRUE(friendMaster(c, "friendRequest", "memberId", a.friendId)["success"].IsTrue());
    EXPECT_TRUE(list(friendMaster(a, "friendDelete", "friendId", c.friendId), 2).empty());
    EXPECT_TRUE(list(command("friendMaster", c), 1).empty());
    EXPECT_TRUE(friendMaster(a, "friendDelete", "friendId", c.friendId)["success"].IsFalse());
    EXPECT_TRUE(command("friendMaster", a, R"(, "status": "friendDance")")["success"].IsFalse());
}

TEST_P(SocialCommands, NobodyHasMoreThanFiftyFriends) {
    const Player full = newPlayer();
    std::vector<Player> others;
    // Fifty of them fill the list and the last one is the friend too many.
    for (int i = 0; i < 51; ++i) others.push_back(newPlayer());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(friendMaster(others[i], "friendRequest", "memberId", full.friendId)["success"].IsTrue());
        ASSERT_TRUE(friendMaster(full, "friendAccept", "friendId", others[i].friendId)["success"].IsTrue()) << i;
    }
    // A request to a full player still goes through; the limit bites when it is accepted.
    ASSERT_TRUE(friendMaster(others[50], "friendRequest", "memberId", full.friendId)["success"].IsTrue());
    auto refused = friendMaster(full, "friendAccept", "friendId", others[50].friendId);
    EXPECT_TRUE(refused["success"].IsFalse());
    EXPECT_TRUE(refused["error"].IsString());
    EXPECT_EQ(list(command("friendMaster", full), 0).size(), 50u);
    EXPECT_EQ(list(command("friendMaster", full), 2).size(), 1u) << "the refused request stays";
    // The side that is full cannot send either, and the other side's accept is refused too.
    EXPECT_TRUE(friendMaster(full, "friendRequest", "memberId", newPlayer().friendId)["success"].IsFalse());
    const Player late = newPlayer();
    ASSERT_TRUE(friendMaster(late, "friendRequest", "memberId", others[0].friendId)["success"].IsTrue());
    // The full player cannot send this request by command, so the row is written directly. That
    // leaves late, who has no friends yet, as the one accepting, and shows that the limit is
    // checked for the sender of a request as well.
    sql("INSERT INTO friend_requests (from_account_id, to_account_id, created_at) VALUES ($1, $2, 0)",
        {accountRow(full), accountRow(late)});
    EXPECT_TRUE(friendMaster(late, "friendAccept", "friendId", full.friendId)["success"].IsFalse());
}

TEST_P(SocialCommands, PresentsAreTakenOnceAndAllAtOnce) {
    const Player p = newPlayer();
    auto start = command("home", p);
    const int keys = start["key"].GetInt();
    // The box of a new player holds one present, and it is of keys: element 0 is its id and
    // element 2 the amount. This is a reference into start, which must therefore outlive it.
    const auto& box = start["presents"];
    ASSERT_EQ(box.Size(), 1u);
    const int64_t id = box[0][0].GetInt64();
    const int amount = box[0][2].GetInt();

    auto taken = command("presentGet", p, R"(, "presentId": )" + std::to_string(id));
    ASSERT_TRUE(taken["success"].IsTrue());
    EXPECT_EQ(taken["key"].GetInt(), keys + amount);
    EXPECT_EQ(taken["presents"].Size(), 0u);
    auto again = command("presentGet", p, R"(, "presentId": )" + std::to_string(id));
    EXPECT_TRUE(again["success"].IsFalse());
    EXPECT_EQ(command("home", p)["key"].GetInt(), keys + amount) << "taken once";
    // The right type is required: an id given as text is refused.
    EXPECT_TRUE(command("presentGet", p, R"(, "presentId": "1")")["success"].IsFalse());
    // Another player's present is unknown to this one.
    const Player q = newPlayer();
    const int64_t foreign = command("home", q)["presents"][0][0].GetInt64();
    EXPECT_TRUE(command("presentGet", p, R"(, "presentId": )" + std::to_string(foreign))["success"].IsFalse());

    givePresent(p, "ring", 300);
    // The same item comes in two presents, so taking all must add them up to a single row with a
    // count of 2 + 1 = 3, found in element 6.
    givePresent(p, "item", 2, 301);
    givePresent(p, "item", 1, 301);
    givePresent(p, "background", 1, 1001);
    givePresent(p, "point", 200);
    auto all = command("presentGet", p, R"(, "allGetMode": true)");
    ASSERT_TRUE(all["success"].IsTrue());
    EXPECT_EQ(all["presents"].Size(), 0u);
    // The first present brought only keys, so the ring and point totals from the start are still
    // the right base here.
    EXPECT_EQ(all["ring"].GetInt(), start["ring"].GetInt() + 300);
    EXPECT_EQ(all["point"].GetInt(), start["point"].GetInt() + 200);
    ASSERT_EQ(all["items"].Size(), 1u);
    EXPECT_EQ(all["items"][0].Size(), 8u);
    EXPECT_EQ(all["items"][0][6].GetInt(), 3);
    auto backgrounds = command("backgroundList", p);
    ASSERT_EQ(backgrounds["background"].Size(), 1u);
    EXPECT_STREQ(backgrounds["background"][0][2].GetString(), "bg_home_forest");
    EXPECT_STREQ(backgrounds["background"][0][7].GetString(), "home_leaves.plist");

    // Take-all is one transaction: a present this server cannot hand out keeps the whole box.
    givePresent(p, "key", 5);
    // No such kind is known to the server, so handing it out fails. The five keys put in before it
    // must then stay in the box and not be credited either, which is why the key total is compared
    // with the last successful reply.
    givePresent(p, "mystery", 1);
    auto refused = command("presentGet", p, R"(, "allGetMode": true)");
    EXPECT_TRUE(refused["success"].IsFalse());
    auto after = command("home", p);
    EXPECT_EQ(after["presents"].Size(), 2u);
    EXPECT_EQ(after["key"].GetInt(), all["key"].GetInt());
}

TEST_P(SocialCommands, PointsChangeForKeysInHundreds) {
    const Player p = newPlayer();
    // With 250 points, 200 can be exchanged but 300 cannot, although both are whole hundreds.
    sql("UPDATE accounts SET point = 250 WHERE user_id = $1", {p.userId});
    const int keys = command("home", p)["key"].GetInt();
    // In order: not a whole hundred, nothing, negative, more than the player has, a fraction, a
    // number as text, and a value far beyond any integer type.
    for (const char* refused : {"150", "0", "-100", "300", "100.5", "\"100\"", "1e30"}) {
        auto reply = command("pointChange", p, std::string(R"(, "point": )") + refused);
        EXPECT_TRUE(reply["success"].IsFalse()) << refused;
        EXPECT_TRUE(reply["error"].IsString()) << refused;
    }
    auto changed = command("pointChange", p, R"(, "point": 200)");
    ASSERT_TRUE(changed["success"].IsTrue());
    EXPECT_EQ(changed["point"].GetInt(), 50);
    EXPECT_EQ(changed["key"].GetInt(), keys + 88);
    // Only 250 - 200 = 50 points are left, and the refusal must not touch them.
    EXPECT_TRUE(command("pointChange", p, R"(, "point": 100)")["success"].IsFalse());
    EXPECT_EQ(command("home", p)["point"].GetInt(), 50);
}

TEST_P(SocialCommands, MessagePagesShowTheOwnThreadsEscapedAndMarkThemRead) {
    const Player p = newPlayer(), q = newPlayer();
    int64_t thread = 0;
    // The player's own message is stored as read and the operator's answer as unread, so the
    // unread count starts at 1. Title and answer carry markup for the escaping checks below.
    store->transact(server::Access::Write, [&](server::Session& db) {
        thread = db.query("INSERT INTO support_threads (account_id, title, created_at) VALUES ($1, $2, 100) RETURNING id",
                          {accountRow(p), "鍵について <b>"})[0]
                     .integer(0);
        db.run("INSERT INTO support_messages (thread_id, from_operator, body, unread, created_at) VALUES ($1, 0, $2, 0, 100)",
               {thread, "鍵が届きません"});
        db.run("INSERT INTO support_messages (thread_id, from_operator, body, unread, created_at) VALUES ($1, 1, $2, 1, 200)",
               {thread, "<script>alert('x')</script> & \"ok\""});
    });
    auto home = command("home", p);
    ASSERT_EQ(home["thread"].Size(), 1u);
    EXPECT_EQ(home["thread"][0][0].GetInt64(), thread);
    // JSON carries the title as it was stored; escaping is the business of the HTML page alone.
    EXPECT_STREQ(home["thread"][0][1].GetString(), "鍵について <b>");
    EXPECT_EQ(home["thread"][0][3].GetInt(), 1);

    const std::string url = server->url("/message/list");
    auto newest = httpPost(url, "userId=" + p.userId);
    EXPECT_EQ(newest.status, 200);
    EXPECT_NE(newest.body.find("鍵が届きません"), std::string::npos);
    EXPECT_EQ(command("home", p)["thread"][0][3].GetInt(), 1) << "the newest page reads nothing";

    // Naming the thread is what marks its messages read: the count in element 3 of the home reply
    // falls from 1 to 0 afterwards.
    auto page = httpPost(url, "userId=" + p.userId + "&threadId=" + std::to_string(thread));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;ok&quot;"), std::string::npos)
        << page.body;
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("鍵について &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(command("home", p)["thread"][0][3].GetInt(), 0);

    // Only the owner sees a thread; a form without a known player is refused.
    EXPECT_EQ(httpPost(url, "userId=" + q.userId + "&threadId=" + std::to_string(thread)).status, 404);
    // An unknown player gives 403, while a missing userId or a threadId that is not a number gives
    // 400.
    EXPECT_EQ(httpPost(url, "userId=nosuchplayer").status, 403);
    EXPECT_EQ(httpPost(url, "threadId=1").status, 400);
    EXPECT_EQ(httpPost(url, "userId=" + p.userId + "&threadId=x").status, 400);
    // A player without any threads still gets a page, not an error.
    EXPECT_NE(httpPost(url, "userId=" + q.userId).body.find("<html>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, SocialCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest

namespace servertest {
namespace {

// Kept apart from the fixture above because the starter file has to be written before the server
// starts.
class SeededStarter : public ::testing::TestWithParam<StoreKind> {};

// The play setup's kit: a new player finds a sample player in each friend list and his support
// conversations, one of them with unread answers.
TEST_P(SeededStarter, NewPlayersFindSampleFriendsAndSupportThreads) {
    ServerTest env{GetParam()};
    server::ServerOptions options = env.options();
    options.starterFile = env.dir.path() / "play-starter.json";
    // The sample friends are listed in the order of the four friend lists: friend, request sent,
    // request received, search result. Only the first thread is flagged unread.
    writeFile(options.starterFile, R"({"avators": [1, 2], "weapons": [101], "equip": {"1": 101}, "ring": 1, "ringRainbow": 0,
        "key": 0, "sampleFriends": ["ともだち", "申請先", "申請者", "検索結果"],
        "supportThreads": [{"title": "未読", "unread": true, "messages": ["一", "二"]},
                           {"title": "既読", "messages": ["三"]}]})");
    RunningServer server(options);
    auto reply = firstLoginAt(server.url("/gdt"));
    ASSERT_TRUE(reply["success"].IsTrue());
    const char* names[] = {"ともだち", "申請先", "申請者", "検索結果"};
    for (rapidjson::SizeType k = 0; k < 4; ++k) {
        ASSERT_EQ(reply["friends"][k].Size(), 1u) << k;
        EXPECT_STREQ(reply["friends"][k][0][1].GetString(), names[k]);
        EXPECT_EQ(reply["friends"][k][0][4].Size(), 27u) << "a support character";
    }
    ASSERT_EQ(reply["thread"].Size(), 2u);
    // Summed over both threads, so their order does not matter: the flagged thread counts its two
    // messages and the other adds 0.
    int unread = 0;
    for (const auto& thread : reply["thread"].GetArray()) unread += thread[3].GetInt();
    EXPECT_EQ(unread, 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, SeededStarter, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
