// A request resent with the same request id is answered again, not done again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"
#include "server/core/RequestReplies.h"
#include "server/core/Store.h"

namespace servertest {
namespace {

std::string text(const rapidjson::Document& reply) { return envelope::writeCompactJson(reply); }
// Fields have to start with a comma, and the id is pasted between quotes unescaped, so this suits
// only ids that are plain JSON string content. The test of malformed ids writes its own member
// text instead, because it also sends a bare number and null.
std::string withId(const std::string& fields, const std::string& id) {
    return fields + R"(, "requestId": ")" + id + "\"";
}

// The server runs on the sample content, which has the lottery, shop item and battle area these
// commands name.
class RequestReplies : public CommandTest {
protected:
    void SetUp() override { server = std::make_unique<RunningServer>(sampleOptions(env)); }
    // The balance is read through the home command, so a test sees what the server would tell the
    // player, not a value taken from a spending reply.
    int keys(const std::string& userId) { return command("home", userId)["key"].GetInt(); }
};

// The commands that spend keys: each paid once per id, whatever the number of repeats.
struct Paid {
    const char* mode;
    int price;
    // The command's members after "userId" (battleContinue needs a battle of the player).
    std::function<std::string(const std::string& userId)> fields;
};

TEST_P(RequestReplies, ARepeatIsAnsweredAlikeAndChargedOnceANewIdPaysAgain) {
    const Paid paid[] = {
        {"gachaStart", 1, [](const std::string&) { return std::string(R"(, "name": "test_new", "type": 1)"); }},
        {"shopItemBuy", 10, [](const std::string&) { return std::string(R"(, "itemId": 1)"); }},
        {"battleContinue", 5,
         [this](const std::string& userId) {
             // The battle is started here, while the fields are built and before the test reads
             // the balance, so only the continue itself counts towards the price.
             auto battle = command("battleStart", userId,
                                        {{"areaId", quoted("Tarquel_0001")}, {"partyIdx", "0"}, {"extraMember", "0"}});
             EXPECT_TRUE(battle["success"].IsTrue());
             return ", \"battleId\": " + std::to_string(battle["battleId"].GetInt());
         }},
    };
    for (const auto& c : paid) {
        SCOPED_TRACE(c.mode);
        const std::string userId = newAccount();
        // The fields are built once and reused for each send. Building them again for
        // battleContinue would start another battle, and the repeat would no longer be the same
        // request.
        const std::string fields = c.fields(userId);
        const int before = keys(userId);
        auto first = command(c.mode, userId, withId(fields, "0123456789abcdef0123456789ABCDEF"));
        ASSERT_TRUE(first["success"].IsTrue()) << text(first);
        EXPECT_EQ(first["key"].GetInt(), before - c.price);
        for (int repeat = 0; repeat < 2; ++repeat) {
            // The whole reply is compared as text, so a repeat must also carry the balance of the
            // first answer. For shopItemBuy from 100 keys, all three replies would say 90.
            EXPECT_EQ(text(command(c.mode, userId, withId(fields, "0123456789abcdef0123456789ABCDEF"))), text(first));
        }
        EXPECT_EQ(keys(userId), before - c.price);

        // A new id makes the same fields a new request. From 100 keys, shopItemBuy would now leave
        // 80: two payments for four sends.
        auto second = command(c.mode, userId, withId(fields, "ffff"));
        ASSERT_TRUE(second["success"].IsTrue()) << text(second);
        EXPECT_EQ(second["key"].GetInt(), before - 2 * c.price);
        EXPECT_EQ(keys(userId), before - 2 * c.price);
    }
}

TEST_P(RequestReplies, MalformedIdsAndAnIdReusedForAnotherCommandAreRefused) {
    const std::string userId = newAccount();
    const int before = keys(userId);
    const std::string draw = R"(, "name": "test_new", "type": 1)";
    // Each entry is the raw JSON value of requestId, quotes included. The strings are empty, hold
    // a character that is no hex digit, or are 65 long, one more than the longest id accepted
    // below; the last two are not strings at all.
    for (const std::string& id : {std::string(R"("")"), std::string(R"("12g4")"), std::string(R"("12 4")"),
                                  std::string(R"("../1")"), "\"" + std::string(65, 'a') + "\"", std::string("12"),
                                  std::string("null")}) {
        auto refused = command("gachaStart", userId, draw + R"(, "requestId": )" + id);
        EXPECT_FALSE(refused["success"].IsTrue()) << id;
    }
    // A refusal must come before payment: seven refused draws leave the balance as it was.
    EXPECT_EQ(keys(userId), before);

    // 64 characters is the accepted side of the length limit, and the 65 above is the refused
    // side.
    const std::string longest(64, 'c');
    ASSERT_TRUE(command("gachaStart", userId, withId(draw, longest))["success"].IsTrue());
    auto other = command("shopItemBuy", userId, withId(R"(, "itemId": 1)", longest));
    EXPECT_FALSE(other["success"].IsTrue()) << "a draw's reply is no purchase";
    // Ids belong to their account: another player's request with the same id is its own.
    const std::string stranger = newAccount();
    EXPECT_TRUE(command("gachaStart", stranger, withId(draw, longest))["success"].IsTrue());
    // Of the player's two sends with this id only the draw was paid. The stranger's balance can be
    // compared with the same number because new accounts start with equal keys.
    EXPECT_EQ(keys(userId), before - 1);
    EXPECT_EQ(keys(stranger), before - 1);
}

// The stored replies on the store itself: an account keeps its newest few for a day.
class StoredReplies : public ::testing::TestWithParam<StoreKind> {
protected:
    ServerTest env{GetParam()};
    // This initializer calls open(), which reads env, so env must stay declared above it.
    std::unique_ptr<server::Store> store = open();

    std::unique_ptr<server::Store> open() {
        auto opened = openMigratedStore(env);
        opened->transact(server::Access::Write, [](server::Session& db) {
            // The replies are stored under account row ids, so the rows 1 and 2 are made directly,
            // with ids the tests can name. $1 fills both id and friend_id.
            for (int account : {1, 2}) {
                db.run("INSERT INTO accounts (id, user_id, friend_id, created_at, last_login) VALUES ($1, $2, $1, 0, 0)",
                       {account, "u" + std::to_string(account)});
            }
        });
        return opened;
    }
    void record(int64_t account, const std::string& id, int64_t at) {
        store->transact(server::Access::Write, [&](server::Session& db) {
            // The stored command is the same "gachaStart" that kept() asks for. With another name
            // there, an entry could be present and still not be found.
            server::requestreplies::record(db, account, id, "gachaStart", "{\"id\":\"" + id + "\"}", at);
        });
    }
    bool kept(int64_t account, const std::string& id) {
        bool found = false;
        store->transact(server::Access::Read, [&](server::Session& db) {
            found = server::requestreplies::find(db, account, id, "gachaStart").has_value();
        });
        return found;
    }
};

TEST_P(StoredReplies, OldAndSurplusEntriesAreDropped) {
    using server::requestreplies::kKeepPerAccount;
    using server::requestreplies::kKeepSeconds;
    const int64_t start = 1'000'000;
    for (int i = 0; i < 3; ++i) record(2, "b" + std::to_string(i), start + i);
    // The loop runs to kKeepPerAccount inclusive, so account 1 gets one entry too many, and a0 is
    // the oldest. With a limit of 8 it would write a0 to a8 and lose just a0.
    for (int i = 0; i <= kKeepPerAccount; ++i) record(1, "a" + std::to_string(i), start + 100 + i);
    // A sweep of the accounts active since start + 100 trims account 1 to its newest; account 2,
    // quiet since, is left for the age limit.
    server::requestreplies::prune(*store, start + 200, start + 100);
    EXPECT_FALSE(kept(1, "a0"));
    EXPECT_TRUE(kept(1, "a1"));
    EXPECT_TRUE(kept(1, "a" + std::to_string(kKeepPerAccount)));
    EXPECT_TRUE(kept(2, "b0"));

    // A day later everything older goes, whoever wrote it.
    record(2, "late", start + kKeepSeconds + 200);
    // At this time b2, written at start + 2, is older than kKeepSeconds, while "late" has just
    // been written. Account 1 has written nothing since the start of this sweep's activity window,
    // so its entries must go by age.
    server::requestreplies::prune(*store, start + kKeepSeconds + 200, start + kKeepSeconds);
    EXPECT_FALSE(kept(2, "b2"));
    EXPECT_FALSE(kept(1, "a" + std::to_string(kKeepPerAccount)));
    EXPECT_TRUE(kept(2, "late"));
}

INSTANTIATE_TEST_SUITE_P(Stores, RequestReplies, ::testing::ValuesIn(kEveryStore), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, StoredReplies, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
