/*
 * Drives the lottery and shop commands through a running server, then tests the draw code beneath
 * them directly. The command tests run once for every entry in kEveryStore: a new account is made,
 * a command is sent, and its positional JSON reply is compared with the player's state before and
 * after. Each of these servers starts with a fixed seed, so a test's draws can be repeated. The
 * two LotteryDraw tests start no server: one loads the catalog and measures how often each prize
 * appears, the other checks the random number service alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RandomService.h"

namespace servertest {
namespace {

std::string sampleServe() { return (testsupport::sampleContentDir() / "serve").string(); }

// The sample content's lotteries, with test controls (and so the test lotteries) on.
server::ServerOptions lotteryOptions(const ServerTest& env, std::optional<uint64_t> seed) {
    // A number makes the server's draws repeatable; an empty optional leaves the seed unset.
    auto options = sampleOptions(env);
    options.seed = seed;
    return options;
}

class LotteryCommands : public CommandTest {
protected:
    // Tests that need another seed or another starter kit must reset this server and start their
    // own before creating an account.
    void SetUp() override { server = std::make_unique<RunningServer>(lotteryOptions(env, 7)); }

    // The fragment starts with a comma because it is appended to fields that the command already
    // carries. The name goes in unescaped, so it must not contain quotes or backslashes.
    rapidjson::Document draw(const std::string& userId, const std::string& name, int type) {
        return command("gachaStart", userId, R"(, "name": ")" + name + R"(", "type": )" + std::to_string(type));
    }
};

std::string envelopeText(const rapidjson::Document& reply) { return envelope::writeCompactJson(reply); }

// What a draw gave, as text: kind and record baseId or amount, one entry per prize.
std::string prizeList(const rapidjson::Value& result) {
    // A record prize carries its record as an array in element 3, with the baseId at index 1.
    // Failing that, a number in element 1 is the amount, so 500 rings become "ring:500 ". A prize
    // with neither leaves only its kind.
    std::string out;
    for (const auto& p : result.GetArray()) {
        out += p[0].GetString();
        if (p.Size() > 3 && p[3].IsArray()) out += ":" + std::to_string(p[3][1].GetInt());
        else if (p[1].IsNumber()) out += ":" + std::to_string(p[1].GetInt());
        out += " ";
    }
    return out;
}

TEST_P(LotteryCommands, OfferListsEveryLotteryWithItsLineUpAndTrueRates) {
    const std::string user = newAccount();
    auto reply = command("gachaData", user);
    ASSERT_TRUE(reply["success"].IsTrue());
    // The pointers lead into reply, so they hold only while reply is alive and unchanged.
    std::map<std::string, const rapidjson::Value*> byName;
    for (const auto& entry : reply["gacha"].GetArray()) {
        ASSERT_EQ(entry.Size(), 6u);
        byName[entry[0].GetString()] = &entry;
    }
    for (const char* name : {"normal", "weapon", "premium", "coin", "test_ten"}) EXPECT_TRUE(byName.count(name)) << name;
    const auto& normal = *byName["normal"];
    EXPECT_EQ(normal[1].GetInt(), 3);
    EXPECT_STREQ(normal[2].GetString(), "avator");
    EXPECT_EQ(normal[3].GetInt(), 0);
    ASSERT_EQ(normal[4].Size(), 5u); // the five characters; rings have no cell
    EXPECT_STREQ(normal[4][0][0].GetString(), "avator");
    EXPECT_STREQ(normal[4][0][1].GetString(), "1");
    // Weights 20, 20, 30, 8, 2, 20 of 100.
    const std::string rates = normal[5].GetString();
    EXPECT_NE(rates.find("ペルノール（★3）　20.00%"), std::string::npos) << rates;
    EXPECT_NE(rates.find("ブラス（★5）　2.00%"), std::string::npos) << rates;
    EXPECT_NE(rates.find("リング×300（★2）　20.00%"), std::string::npos) << rates;
    // Element 3 is 0 for the lottery paid with keys. Here it is 301, the id that the coin item
    // also carries in the ten-draw test.
    EXPECT_EQ((*byName["coin"])[3].GetInt(), 301);
}

TEST_P(LotteryCommands, SameSeedGivesTheSameDraws) {
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        // The running server goes first, then a fresh environment and a server with the same seed
        // are built, so both runs start from the same state and differ only if the draws do.
        server.reset();
        ServerTest fresh{GetParam()};
        server = std::make_unique<RunningServer>(lotteryOptions(fresh, 12345));
        const std::string user = newAccount();
        std::string prizes;
        // Six draws at 3 keys each take 18 of the 20 keys a new account holds, so no draw is
        // refused for lack of keys.
        for (int i = 0; i < 6; ++i) {
            auto reply = draw(user, "normal", 1);
            ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
            prizes += prizeList(reply["gachaResult"]);
        }
        runs.push_back(prizes);
        // The server must stop before fresh goes out of scope at the end of this pass, because it
        // was started on that environment.
        server.reset();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_P(LotteryCommands, TenDrawChargesNineTimesAndStagesTheDuplicates) {
    const std::string user = newAccount(); // the server's own kit: characters 1-3, weapons 101-103
    auto before = command("home", user);
    // The later checks compare with these balances and counts, so they test what the draw changed
    // and not the exact contents of the kit.
    const int keys = before["key"].GetInt(), rings = before["ring"].GetInt(), rainbow = before["ringRainbow"].GetInt();
    const size_t avators = before["avators"].Size(), weapons = before["weapons"].Size();
    auto reply = draw(user, "test_ten", 10);
    ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
    // One draw costs 1 key here, so ten draws cost 9. The same rule gives the 27 keys for ten
    // normal draws at 3 keys each.
    EXPECT_EQ(reply["key"].GetInt(), keys - 9);
    const auto& result = reply["gachaResult"];
    ASSERT_EQ(result.Size(), 10u);
    // The first five prizes are characters and weapons, in a fixed order. A new one pays no rings,
    // while the three duplicates pay 9, 10 and 100 and have the flag in element 4 set.
    struct Expected {
        const char* kind;
        const char* how; // element 1 for records
        int rings;
        bool overLimit;
    };
    const Expected records[] = {{"avator", "new", 0, false}, {"weapon", "ring", 9, true}, {"weapon", "ring", 10, true},
                                {"avator", "ring", 100, true}, {"weapon", "new", 0, false}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(result[i][0].GetString(), records[i].kind);
        EXPECT_STREQ(result[i][1].GetString(), records[i].how);
        EXPECT_EQ(result[i][2].GetInt(), records[i].rings);
        EXPECT_EQ(result[i][4].GetBool(), records[i].overLimit);
    }
    // The duplicate character's copy went one limit break up; its prize record is that copy.
    EXPECT_EQ(result[3][3][6].GetInt(), 1);
    // Both prizes carry the same record id: the duplicate raised the character won first and did
    // not add a second one. That is why the character count below grows by one only.
    EXPECT_EQ(result[3][3][0].GetInt(), result[0][3][0].GetInt());
    EXPECT_STREQ(result[5][0].GetString(), "ring");
    EXPECT_EQ(result[5][1].GetInt(), 500);
    EXPECT_STREQ(result[8][0].GetString(), "skin");
    EXPECT_STREQ(result[8][3].GetString(), "prize_skin_festival.png");
    // The total counts the rings paid for duplicates as well as the 500 won outright: 619 more
    // than before.
    EXPECT_EQ(reply["ring"].GetInt(), rings + 9 + 10 + 100 + 500);
    EXPECT_EQ(reply["ringRainbow"].GetInt(), rainbow + 5);
    // Three coins arrive as one item entry with the count 3 in element 6, not as three entries.
    ASSERT_EQ(reply["items"].Size(), 1u);
    EXPECT_EQ(reply["items"][0][0].GetInt(), 301);
    EXPECT_EQ(reply["items"][0][6].GetInt(), 3);
    EXPECT_STREQ(reply["items"][0][3].GetString(), "ガチャコイン");
    ASSERT_EQ(reply["skins"].Size(), 1u);
    EXPECT_STREQ(reply["skins"][0][3].GetString(), "festival");
    ASSERT_EQ(reply["accessories"].Size(), 1u);
    EXPECT_STREQ(reply["accessories"][0][4].GetString(), "ribbon");
    EXPECT_EQ(reply["avators"].Size(), avators + 1);
    EXPECT_EQ(reply["weapons"].Size(), weapons + 1);
    // A rarity-5 prize earns three opened stages, and the list ends shut.
    const auto& stages = reply["jailDat"];
    ASSERT_EQ(stages.Size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(stages[static_cast<rapidjson::SizeType>(i)][2].GetBool());
    EXPECT_FALSE(stages[3][2].GetBool());
    EXPECT_STREQ(reply["gachaMode"].GetString(), "premium");

    // The coins the draw gave pay for the coin lottery: one draw costs 1.
    auto coin = draw(user, "coin", 1);
    ASSERT_TRUE(coin["success"].IsTrue()) << coin["error"].GetString();
    // The prize of this draw is not fixed, and it may itself be coins. Of the 3 coins, one is
    // spent, leaving 2; a coin prize adds 2 and makes it 4.
    const bool coinsWon = std::string(coin["gachaResult"][0][0].GetString()) == "item";
    EXPECT_EQ(coin["items"][0][6].GetInt(), 3 - 1 + (coinsWon ? 2 : 0));
}

// Every refusal says why and leaves the player exactly as he was.
TEST_P(LotteryCommands, RefusalsChangeNothing) {
    // A player without characters, 4 keys and no coins.
    const auto starter = env.dir.path() / "newcomer.json";
    // Four keys pay for one normal draw but not for ten, so the same account serves both the
    // refusals and the successful draw at the end.
    writeFile(starter, R"({"key": 4, "ring": 0})");
    auto options = lotteryOptions(env, 1);
    // The starter file has to be set before the server starts and before the account is made,
    // since the account takes its 4 keys from it.
    options.starterFile = starter;
    server.reset();
    server = std::make_unique<RunningServer>(options);
    const std::string user = newAccount();

    // A null error means that the wording is not fixed: the reply must still carry some text.
    struct Case {
        const char* what;
        std::string extra;
        const char* error;
    };
    const Case cases[] = {
        {"unknown lottery", R"(, "name": "nothing", "type": 1)", "このガチャは現在開催されていません。"},
        {"two draws", R"(, "name": "normal", "type": 2)", "回数が正しくありません。"},
        {"type as text", R"(, "name": "normal", "type": "1")", nullptr},
        {"ten draws, 27 keys needed", R"(, "name": "normal", "type": 10)", "キーが足りません"},
        {"weapon lottery without characters", R"(, "name": "weapon", "type": 1)", "まずはキャラクターガチャでキャラクターを入手してください。"},
        {"coin lottery without coins", R"(, "name": "coin", "type": 1)", "ガチャコインが足りません"},
        {"no name", R"(, "type": 1)", nullptr},
    };
    // Taken once, before the first refusal. Every later home reply must match it as text, so a
    // change left behind by one case also shows in the cases after it.
    const std::string before = envelopeText(command("home", user));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = command("gachaStart", user, c.extra);
        EXPECT_FALSE(reply["success"].IsTrue());
        ASSERT_TRUE(reply["error"].IsString());
        if (c.error) {
            EXPECT_STREQ(reply["error"].GetString(), c.error);
        }
        EXPECT_FALSE(reply.HasMember("gachaResult"));
        EXPECT_EQ(envelopeText(command("home", user)), before);
    }
    // One draw (3 keys) still works, and it can only be a character lottery's prize.
    auto reply = draw(user, "normal", 1);
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(reply["key"].GetInt(), 1);
}

TEST_P(LotteryCommands, ShopSellsForKeysAndLimitedOffersOnce) {
    const std::string user = newAccount(); // 20 keys
    auto list = command("shopItemList", user);
    ASSERT_TRUE(list["success"].IsTrue());
    EXPECT_TRUE(list.HasMember("userId"));
    EXPECT_FALSE(list.HasMember("itemBuy"));
    ASSERT_EQ(list["shopItems"].Size(), 3u);
    // The third offer has id 3 and costs 20 keys, all that a new account owns. Its false in
    // element 4 goes with an offer that leaves the list once bought; the first offer has true
    // there.
    const auto& pack = list["shopItems"][2];
    EXPECT_EQ(pack[0].GetInt(), 3);
    EXPECT_EQ(pack[3].GetInt(), 20);
    EXPECT_FALSE(pack[4].GetBool());
    EXPECT_TRUE(list["shopItems"][0][4].GetBool());

    // More than the keys: refused, nothing changes.
    auto tooDear = command("shopItemBuy", user, R"(, "itemId": 2)");
    EXPECT_FALSE(tooDear["success"].IsTrue());
    EXPECT_STREQ(tooDear["error"].GetString(), "キーが足りません");

    // Exactly the keys: bought, key 0, the limited offer gone from the list.
    auto bought = command("shopItemBuy", user, R"(, "itemId": 3)");
    ASSERT_TRUE(bought["success"].IsTrue()) << bought["error"].GetString();
    EXPECT_EQ(bought["key"].GetInt(), 0);
    EXPECT_EQ(bought["itemBuy"].GetInt(), 3);
    EXPECT_EQ(bought["items"][0][6].GetInt(), 20);
    EXPECT_EQ(bought["shopItems"].Size(), 2u);

    auto again = command("shopItemBuy", user, R"(, "itemId": 3)");
    EXPECT_FALSE(again["success"].IsTrue());
    auto unknown = command("shopItemBuy", user, R"(, "itemId": 99)");
    EXPECT_FALSE(unknown["success"].IsTrue());
    // A separate home command reads the state again: the refused purchases added nothing to the 20
    // items already bought.
    EXPECT_EQ(command("home", user)["items"][0][6].GetInt(), 20);
}

INSTANTIATE_TEST_SUITE_P(Stores, LotteryCommands, ::testing::ValuesIn(kEveryStore), storeName);

// The draw itself, without the store: the CSPRNG's picks follow the weights.
TEST(LotteryDraw, UnseededDrawsMatchTheWeights) {
    const auto catalog = server::loadLotteryCatalog(std::filesystem::path(GDT_SERVER_DATA) / "lottery.json",
                                                    std::filesystem::path(sampleServe()) / "GDT", false);
    EXPECT_TRUE(catalog.leftOut.empty());
    const server::Lottery* lottery = catalog.find("normal");
    ASSERT_NE(lottery, nullptr);
    // An empty seed puts the shared generator in its unseeded mode, whatever was set before. The
    // last check of this test confirms that it stayed there.
    server::random().reseed(std::nullopt);
    constexpr int kDraws = 20000;
    std::map<const server::Prize*, int> seen;
    // Prizes are counted by address, which works because draw returns a reference into
    // lottery->prizes. The loop below looks up the same addresses, so the catalog must stay alive
    // and unmoved.
    for (int i = 0; i < kDraws; ++i) ++seen[&lottery->draw(0)];
    double chiSquare = 0;
    for (const auto& prize : lottery->prizes) {
        // A weight of 2 in 100 is expected 400 times in 20000 draws. Seeing it 440 times would add
        // 40 x 40 / 400 = 4 to the sum.
        const double expected = kDraws * static_cast<double>(prize.weight) / static_cast<double>(lottery->totalWeight);
        const double diff = seen[&prize] - expected;
        chiSquare += diff * diff / expected;
    }
    // Six prizes, five degrees of freedom: above 35.9 happens by chance once in a million runs.
    EXPECT_LT(chiSquare, 35.9);
    EXPECT_FALSE(server::random().deterministic());
}

TEST(LotteryDraw, RangesAreUnbiasedAndSeedsRepeat) {
    server::RandomService a;
    server::RandomService b;
    a.reseed(99);
    b.reseed(99);
    // Two separate services with the same seed must agree at every step, not only on the first
    // number.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.below(1000003), b.below(1000003));
    // A range just above half of 2^64: modulo reduction would favour the low half two to one.
    const uint64_t n = (UINT64_MAX / 2) + 2;
    int low = 0;
    for (int i = 0; i < 4000; ++i) low += a.below(n) < n / 2;
    // About half of 4000 picks should be low, with a standard deviation near 32, so 200 allows for
    // more than six of them. The seed also makes the count the same on every run.
    EXPECT_NEAR(low, 2000, 200);
    // No number lies below 0, so an empty range has no valid answer and must throw.
    EXPECT_THROW(a.below(0), std::exception);
}

} // namespace
} // namespace servertest
