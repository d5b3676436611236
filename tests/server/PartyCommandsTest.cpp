/*
 * Checks training, awakening and party changes against a running server, once for every entry in
 * kEveryStore. SetUp writes its own starter kit and weapon data, starts the server on them and
 * logs in, keeping the new ids in the order of the kit. Each test then sends JSON fragments built
 * around those ids and reads numbered elements of the returned records. Refused commands are
 * followed by a fresh home reply, which must equal the one taken before them.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

// Characters and weapons grown to the states the growth rules care about: a fresh level-1
// character (rarity 3, skill points 5, cap 40), one at the top level, one fully awakened; a
// weapon without passives, one with two passives awakened once and one awakened twice.
const char* const kGrowthStarter = R"({
    "avators": [1, {"baseId": 2, "level": 60, "maxLevel": 60, "exp": 30000}, {"baseId": 1, "awakeCount": 4}],
    "weapons": [101, {"baseId": 104, "awakeCount": 1}, {"baseId": 104, "awakeCount": 2}],
    "ring": 10000, "ringRainbow": 100, "key": 1000})";

// Element 20 holds the passives: weapon 101 has none, weapon 104 has two and a closing null.
// Element 7 is the rarity that sets the awakening price, and element 22 counts awakenings. Element
// 11, 15 for weapon 101, is the growth value used in the training test.
const char* const kGrowthWeapons = R"({
    "101": [101, 101, 0, 1, 30, 20, 0, 1, "wp_sword_001", "鉄の剣", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [null], "se_melee_chop_1.mp3", 0],
    "104": [104, 104, 0, 1, 45, 25, 0, 2, "wp_axe_001", "戦斧", 12, 20, "attack_slash_02", "move", 0, 0, 50, 0, 8, [], [["combo", 5, "damegeUp", 25], ["memberDamegeUp", 15, 5], null], "se_melee_chop_1.mp3", 0]
})";

class PartyCommands : public PlayerTest {
protected:
    // Both files must be in place before the server starts, and the login comes last because the
    // account is built from them.
    void SetUp() override {
        writeFile(env.content.starterFile, kGrowthStarter);
        writeFile(env.content.contentDir / "GDT" / "GDT_weapon.json", kGrowthWeapons);
        server = std::make_unique<RunningServer>(env.options());
        auto reply = firstLogin();
        ASSERT_TRUE(reply["success"].IsTrue());
        userId = reply["userId"].GetString();
        // The tests rely on this order. Characters: 0 is fresh, 1 is at the top level, 2 is fully
        // awakened. Weapons: 0 has no passives, 1 is awakened once, 2 is awakened twice.
        for (const auto& a : reply["avators"].GetArray()) avatorIds.push_back(a[0].GetInt());
        for (const auto& w : reply["weapons"].GetArray()) weaponIds.push_back(w[0].GetInt());
        ASSERT_EQ(avatorIds.size(), 3u);
        ASSERT_EQ(weaponIds.size(), 3u);
    }
    // Returns fields without braces or a trailing comma, so a caller can use them alone, as for
    // awake, or append more, as for training.
    std::string target(const char* type, int id) {
        return std::string(R"("targetType": ")") + type + R"(", "targetId": )" + std::to_string(id);
    }

    std::vector<int> avatorIds, weaponIds;
};

TEST_P(PartyCommands, TrainingAddsExperienceAndRecomputesTheStatus) {
    const int fresh = avatorIds[0];
    // 3 rings reach level 2; 15 keys (150 points) then reach level 10 (143 <= 153 < 188).
    auto reply = send("training", target("avator", fresh) + R"(, "payType": "ring", "ring": 3)");
    ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
    // One ring is one experience point, so 3 of the 10000 rings are gone and element 2 reads 3.
    EXPECT_EQ(reply["ring"].GetInt(), 9997);
    // This looks into reply, so it must be read before reply is assigned again below.
    const auto& one = record(reply["avators"], fresh);
    EXPECT_EQ(one[2].GetInt(), 3);
    EXPECT_EQ(one[3].GetInt(), 2);
    // The factor in these checks is 0.3 plus 0.005 for each level above the first: 0.305 at level
    // 2, 0.345 at level 10 and 0.31 for the weapon at level 3. 120 x 0.305 is 36.6, and the
    // fraction is dropped.
    EXPECT_EQ(one[5].GetInt(), 36); // floor(120 x 0.305)
    EXPECT_STREQ(reply["result"].GetString(), "success");

    reply = send("training", target("avator", fresh) + R"(, "payType": "key", "key": 15)");
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(reply["key"].GetInt(), 985);
    const auto& ten = record(reply["avators"], fresh);
    // A key is worth ten points: 15 keys add 150 to the 3 points already there.
    EXPECT_EQ(ten[2].GetInt(), 153);
    EXPECT_EQ(ten[3].GetInt(), 10);
    EXPECT_EQ(ten[5].GetInt(), 41); // floor(120 x 0.345)
    EXPECT_EQ(ten[4].GetInt(), 15); // floor(45 x 0.345)
    EXPECT_STREQ(reply["result"].GetString(), "great");

    // A weapon grows by its own growth values; its carrier's copy follows.
    reply = send("training", target("weapon", weaponIds[0]) + R"(, "payType": "ring", "ring": 7)");
    ASSERT_TRUE(reply["success"].IsTrue());
    // Seven points take the weapon to level 3, and 15 x 0.31 = 4.65 is cut to 4.
    EXPECT_EQ(record(reply["weapons"], weaponIds[0])[3].GetInt(), 3);
    EXPECT_EQ(record(reply["weapons"], weaponIds[0])[4].GetInt(), 4); // floor(15 x 0.31)
}

TEST_P(PartyCommands, RefusedTrainingAndAwakeningChangeNothing) {
    const int fresh = avatorIds[0], top = avatorIds[1], awakened = avatorIds[2];
    // A second account, used below to send commands that name the first player's characters.
    rapidjson::Document other = firstLogin();
    const std::string stranger = other["userId"].GetString();
    // Each case breaks one rule: a zero, negative or fractional amount, an amount under the wrong
    // field, an unknown pay type or target type, too many points, a character already at its top
    // level, an unknown id, or an id sent as text. The 8829 rings and 884 keys are both
    // affordable, so the level cap has to refuse them: it takes 8828 points, which 883 keys
    // already cover with 8830.
    const std::string cases[] = {
        target("avator", fresh) + R"(, "payType": "ring", "ring": 0)",
        target("avator", fresh) + R"(, "payType": "ring", "ring": -3)",
        target("avator", fresh) + R"(, "payType": "ring", "ring": 2.5)",
        target("avator", fresh) + R"(, "payType": "ring", "key": 3)",
        target("avator", fresh) + R"(, "payType": "gold", "ring": 3)",
        target("skin", fresh) + R"(, "payType": "ring", "ring": 3)",
        // More than the cap (level 40 at 8828 points) still needs, and more than held.
        target("avator", fresh) + R"(, "payType": "ring", "ring": 8829)",
        target("avator", fresh) + R"(, "payType": "key", "key": 884)",
        target("avator", top) + R"(, "payType": "ring", "ring": 1)",
        target("avator", 999999) + R"(, "payType": "ring", "ring": 3)",
        R"("targetType": "avator", "targetId": ")" + std::to_string(fresh) + R"(", "payType": "ring", "ring": 3)",
    };
    // Taken after the second login and before the first refusal, so only the refused commands lie
    // between the two snapshots.
    const auto before = home();
    for (const auto& fields : cases) {
        auto reply = send("training", fields);
        EXPECT_TRUE(reply["success"].IsFalse()) << fields;
        EXPECT_TRUE(reply["error"].IsString()) << fields;
    }
    // Someone else's character, and awakenings past their limits or the rings held.
    EXPECT_TRUE(send("training", target("avator", fresh) + R"(, "payType": "ring", "ring": 3)", stranger)["success"].IsFalse());
    // The character already has four awakenings. The first weapon has no passives to awaken, and
    // the last has used both of its two.
    EXPECT_TRUE(send("awake", target("avator", awakened))["success"].IsFalse());
    EXPECT_TRUE(send("awake", target("weapon", weaponIds[0]))["success"].IsFalse());
    EXPECT_TRUE(send("awake", target("weapon", weaponIds[2]))["success"].IsFalse());
    EXPECT_TRUE(send("awake", target("avator", fresh), stranger)["success"].IsFalse());
    const auto after = home();
    EXPECT_EQ(after["ring"].GetInt(), before["ring"].GetInt());
    EXPECT_EQ(after["key"].GetInt(), before["key"].GetInt());
    EXPECT_EQ(after["ringRainbow"].GetInt(), before["ringRainbow"].GetInt());
    // The comparison covers the complete records, so a changed level, status or awakening count in
    // any of them would show.
    EXPECT_TRUE(after["avators"] == before["avators"]);
    EXPECT_TRUE(after["weapons"] == before["weapons"]);

    // Rings held but fewer than asked: 10000 held, and a cap-60 need of 30000 points.
    EXPECT_TRUE(send("training", target("avator", fresh) + R"(, "payType": "ring", "ring": 10001)")["success"].IsFalse());
}

TEST_P(PartyCommands, AwakeningCostsRainbowRingsByRarity) {
    // Rarity 3: 30 rainbow rings; the skill needs a tenth fewer points, at least one (5 → 4).
    auto reply = send("awake", target("avator", avatorIds[0]));
    ASSERT_TRUE(reply["success"].IsTrue());
    // 100 − 30 = 70 rainbow rings remain; the weapon then takes 20 and leaves 50.
    EXPECT_EQ(reply["ringRainbow"].GetInt(), 70);
    EXPECT_EQ(record(reply["avators"], avatorIds[0])[26].GetInt(), 1);
    // A tenth of 5 is less than one point, so the minimum reduction of one applies.
    EXPECT_EQ(record(reply["avators"], avatorIds[0])[17].GetInt(), 4);
    // A weapon with two passives awakened once may awaken once more (rarity 2: 20 rings).
    reply = send("awake", target("weapon", weaponIds[1]));
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(reply["ringRainbow"].GetInt(), 50);
    EXPECT_EQ(record(reply["weapons"], weaponIds[1])[22].GetInt(), 2);
    // The 50 rings left would pay for this, so the refusal comes from the limit of two awakenings.
    EXPECT_TRUE(send("awake", target("weapon", weaponIds[1]))["success"].IsFalse());
    // Two more character awakenings (60) leave 50 − 60 < 0: refused at the third.
    EXPECT_TRUE(send("awake", target("avator", avatorIds[0]))["success"].IsTrue());
    EXPECT_TRUE(send("awake", target("avator", avatorIds[0]))["success"].IsFalse());
}

TEST_P(PartyCommands, PartyChangeStoresTwelveOwnedSlots) {
    const std::string a = std::to_string(avatorIds[0]), b = std::to_string(avatorIds[1]), c = std::to_string(avatorIds[2]);
    const auto before = home();
    rapidjson::Document other = firstLogin();
    const std::string foreign = std::to_string(other["avators"][0][0].GetInt());
    // In order: eleven ids, thirteen ids, another player's character, the same character twice in
    // one party, a main party above and one below the range 0 to 2, an id as text, a fractional
    // id, text in place of the list, and no list. Zero marks an empty slot.
    const std::string refused[] = {
        R"("memberIds": [)" + a + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": [)" + a + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": [)" + foreign + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": [)" + a + "," + b + "," + a + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": [)" + a + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 3)",
        R"("memberIds": [)" + a + R"(, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": -1)",
        R"("memberIds": [")" + a + R"(", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": [1.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], "mainParty": 0)",
        R"("memberIds": "1,2,3", "mainParty": 0)",
        R"("mainParty": 1)",
    };
    for (const auto& fields : refused) {
        auto reply = send("partyChange", fields);
        EXPECT_TRUE(reply["success"].IsFalse()) << fields;
    }
    // One check after all the refusals is enough, since a party stored by any of them would still
    // show here.
    EXPECT_TRUE(home()["party"] == before["party"]);
    EXPECT_EQ(home()["mainParty"].GetInt(), before["mainParty"].GetInt());

    // One character may lead party 2 and stand in party 3; an empty party is the player's choice.
    auto reply = send("partyChange", R"("memberIds": [0, 0, 0, 0, )" + c + "," + a + R"(, 0, 0, )" + b + R"(, 0, 0, )" + c +
                                         R"(], "mainParty": 1)");
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(reply["mainParty"].GetInt(), 1);
    // A new home reply shows that the parties were stored, not merely echoed.
    const auto after = home();
    EXPECT_EQ(after["mainParty"].GetInt(), 1);
    EXPECT_EQ(after["party"][0][0].GetInt(), 0);
    EXPECT_EQ(after["party"][1][0].GetInt(), avatorIds[2]);
    EXPECT_EQ(after["party"][1][1].GetInt(), avatorIds[0]);
    EXPECT_EQ(after["party"][2][0].GetInt(), avatorIds[1]);
    EXPECT_EQ(after["party"][2][3].GetInt(), avatorIds[2]);
}

INSTANTIATE_TEST_SUITE_P(Stores, PartyCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
