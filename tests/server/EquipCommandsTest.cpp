/*
 * Tests the weaponEquip, skinChange and accessoryChange commands against a small set of
 * characters, weapons, skins and accessories written for this purpose. Each test logs in a new
 * player, sends commands with the ids that login returned, and checks the records in the reply,
 * often again through a later home request. Records are plain arrays, so the tests read slots by
 * index. The whole suite runs once for each store in kEveryStore.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

// Characters 1 and 2 (rarity 3, group "ribbon"), 3 (rarity 2, "charm") and a second kind-1
// character; the axe 104 is rarity 4. Skins of kinds 1 and 2, ribbons and a charm.
const char* const kEquipStarter = R"({
    "avators": [1, 2, 3, 1],
    "weapons": [101, 102, 103, 104],
    "equip": {"1": 101, "2": 102},
    "skins": [{"baseId": 1, "name": "冬の装い", "skinName": "winter"}, {"baseId": 2, "name": "祭りの装い", "skinName": "festival"}],
    "accessories": [{"imageName": "acc_ribbon_001", "name": "赤いリボン", "group": "ribbon"},
                    {"imageName": "acc_charm_001", "name": "幸運のお守り", "group": "charm"}]})";

// In these rows slot 7 is the rarity and slot 24 the accessory group. The tests read slot 22 for
// the carried weapon, 23 for the skin name and 25 for the worn accessory; weapon and accessory
// start as empty lists.
const char* const kEquipAvators = R"({
    "1": [1, 1, 0, 1, 0, 0, 0, 3, "sd_pellunor_001", "ペルノール", "", 1, 120, 45, "", 40, "attack", 5, 150, 1, -1, [], [], "normal", "ribbon", [], 0],
    "2": [2, 2, 0, 1, 0, 0, 0, 3, "sd_tarquel_001", "タルケル", "", 2, 160, 38, "", 40, "heal", 6, 30, 1, -2, [], [], "normal", "ribbon", [], 0],
    "3": [3, 3, 0, 1, 0, 0, 0, 2, "sd_vessik_001", "ヴェシック", "", 4, 110, 40, "", 30, "damegeUp", 4, 30, 2, -2, [], [], "normal", "charm", [], 0]
})";

// Slot 7 is the rarity, which is 4 for the axe alone, and slot 17 holds the id of the character
// carrying the weapon, with 0 for nobody.
const char* const kEquipWeapons = R"({
    "101": [101, 101, 0, 1, 30, 20, 0, 1, "wp_sword_001", "鉄の剣", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "se_melee_chop_1.mp3", 0],
    "102": [102, 102, 0, 1, 25, 15, 0, 2, "wp_bow_001", "狩人の弓", 8, 14, "attack_shot_01", "throw", 0, 0, 40, 0, 4, [], [], "se_arrow_1.mp3", 0],
    "103": [103, 103, 0, 1, 20, 30, 0, 2, "wp_staff_001", "見習いの杖", 12, 10, "attack_magic_01", "stand", 0, 0, 40, 0, 1, [], [], "se_magic_1.mp3", 0],
    "104": [104, 104, 0, 1, 45, 25, 0, 4, "wp_axe_001", "戦斧", 12, 20, "attack_slash_02", "move", 0, 0, 50, 0, 8, [], [], "se_melee_chop_1.mp3", 0]
})";

// Keeps the player's own ids in the order of the starter lists, so avators[0] and avators[3] are
// the two characters of kind 1, weapons[1] is the bow and weapons[3] the axe.
class EquipCommands : public PlayerTest {
protected:
    void SetUp() override {
        // The content must be in place before the server is created and before the login that
        // hands out the starter items.
        writeFile(env.content.starterFile, kEquipStarter);
        writeFile(env.content.contentDir / "GDT" / "GDT_avator.json", kEquipAvators);
        writeFile(env.content.contentDir / "GDT" / "GDT_weapon.json", kEquipWeapons);
        server = std::make_unique<RunningServer>(env.options());
        auto reply = firstLogin();
        ASSERT_TRUE(reply["success"].IsTrue());
        userId = reply["userId"].GetString();
        for (const auto& a : reply["avators"].GetArray()) avators.push_back(a[0].GetInt());
        for (const auto& w : reply["weapons"].GetArray()) weapons.push_back(w[0].GetInt());
        // Skins and accessories carry their id in slot 1, whereas characters and weapons have it
        // in slot 0.
        for (const auto& s : reply["skins"].GetArray()) skins.push_back(s[1].GetInt());
        for (const auto& a : reply["accessories"].GetArray()) accessories.push_back(a[1].GetInt());
        // The tests index these lists without checking, so a wrong size must stop here.
        ASSERT_EQ(avators.size(), 4u);
        ASSERT_EQ(weapons.size(), 4u);
        ASSERT_EQ(skins.size(), 2u);
        ASSERT_EQ(accessories.size(), 2u);
    }
    // Returns -1 for an empty slot, the same value the commands take to mean "take it off". The
    // weapon id is the first entry of the list in slot 22, while an accessory's id is the second
    // entry of slot 25.
    static int carried(const rapidjson::Value& avator) { return avator[22].Empty() ? -1 : avator[22][0].GetInt(); }
    static int worn(const rapidjson::Value& avator) { return avator[25].Empty() ? -1 : avator[25][1].GetInt(); }
    // Builds only the fields, without braces: equip(5, 7) gives "avatorId": 5, "weaponId": 7.
    std::string equip(int avator, int weapon) {
        return R"("avatorId": )" + std::to_string(avator) + R"(, "weaponId": )" + std::to_string(weapon);
    }

    std::vector<int> avators, weapons, skins, accessories;
};

TEST_P(EquipCommands, AMovedWeaponHasOneCarrier) {
    // The bow carried by character 2 goes to character 1, which drops its sword.
    auto reply = send("weaponEquip", equip(avators[0], weapons[1]));
    ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
    // The link is stored on both sides, in the character's slot 22 and the weapon's slot 17, and
    // the two must agree. Here the bow names its new carrier, its old carrier has nothing, and the
    // sword it displaced is free.
    EXPECT_EQ(carried(record(reply["avators"], avators[0])), weapons[1]);
    EXPECT_EQ(carried(record(reply["avators"], avators[1])), -1);
    EXPECT_EQ(record(reply["weapons"], weapons[1])[17].GetInt(), avators[0]);
    EXPECT_EQ(record(reply["weapons"], weapons[0])[17].GetInt(), 0);

    // −1 takes it off; the state survives a new session.
    ASSERT_TRUE(send("weaponEquip", equip(avators[0], -1))["success"].IsTrue());
    auto later = home();
    EXPECT_EQ(carried(record(later["avators"], avators[0])), -1);
    int carriers = 0;
    // The sword was dropped by the first command and the bow by the second, so no weapon may still
    // name a carrier.
    for (const auto& w : later["weapons"].GetArray()) carriers += w[17].GetInt() != 0;
    EXPECT_EQ(carriers, 0);
}

TEST_P(EquipCommands, SkinsDressEveryCharacterOfTheKind) {
    // The command takes a kind, not a single character: avators[0] and avators[3] both change,
    // while avators[1], of kind 2, keeps its look.
    auto reply = send("skinChange", R"("userSkinId": )" + std::to_string(skins[0]) + R"(, "avatorBaseId": 1)");
    ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
    EXPECT_STREQ(record(reply["avators"], avators[0])[23].GetString(), "winter");
    EXPECT_STREQ(record(reply["avators"], avators[3])[23].GetString(), "winter");
    EXPECT_STREQ(record(reply["avators"], avators[1])[23].GetString(), "normal");
    // Taking the skin off also works by kind and puts the name back to "normal".
    reply = send("skinChange", R"("userSkinId": -1, "avatorBaseId": 1)");
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_STREQ(record(home()["avators"], avators[3])[23].GetString(), "normal");
}

TEST_P(EquipCommands, AnAccessoryIsWornByOneCharacter) {
    const std::string ribbon = R"("userAccessoryId": )" + std::to_string(accessories[0]);
    auto reply = send("accessoryChange", ribbon + R"(, "avatorId": )" + std::to_string(avators[0]));
    ASSERT_TRUE(reply["success"].IsTrue()) << reply["error"].GetString();
    const auto& first = record(reply["avators"], avators[0]);
    EXPECT_EQ(worn(first), accessories[0]);
    // Once worn, the accessory's list also holds its image name in entry 3 and its group in entry
    // 4.
    EXPECT_STREQ(first[25][3].GetString(), "acc_ribbon_001");
    EXPECT_STREQ(first[25][4].GetString(), "ribbon");

    // The ribbon goes straight to a second character without being taken off first, so the server
    // has to clear it from the first one itself.
    reply = send("accessoryChange", ribbon + R"(, "avatorId": )" + std::to_string(avators[1]));
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(worn(record(reply["avators"], avators[0])), -1);
    EXPECT_EQ(worn(record(reply["avators"], avators[1])), accessories[0]);

    reply = send("accessoryChange", R"("userAccessoryId": -1, "avatorId": )" + std::to_string(avators[1]));
    ASSERT_TRUE(reply["success"].IsTrue());
    EXPECT_EQ(worn(record(home()["avators"], avators[1])), -1);
}

TEST_P(EquipCommands, RefusalsChangeNothing) {
    // A second player whose ids must not be reachable from the first.
    auto other = firstLogin();
    ASSERT_TRUE(other["success"].IsTrue());
    const std::string a0 = std::to_string(avators[0]), a2 = std::to_string(avators[2]);
    const std::string foreignAvator = std::to_string(other["avators"][0][0].GetInt());
    // This is the other player's sword, whose rarity 1 would suit the character, so ownership is
    // the only ground for refusing it. The foreign skin is likewise of the right kind.
    const std::string foreignWeapon = std::to_string(other["weapons"][0][0].GetInt());
    const std::string foreignSkin = std::to_string(other["skins"][0][1].GetInt());
    const std::string foreignAccessory = std::to_string(other["accessories"][0][1].GetInt());
    const std::string charm = std::to_string(accessories[1]);
    // One refused request. The cases cover unmet rarity, kind or group, ids of the other player,
    // ids that do not exist, values of the wrong type and missing fields. A weaponId of 0 or none
    // at all is refused too: only -1 takes a weapon off.
    struct Case {
        const char* mode;
        std::string fields;
    } cases[] = {
        {"weaponEquip", equip(avators[0], weapons[3])}, // rarity 4 on a rarity-3 character
        {"weaponEquip", R"("avatorId": )" + a0 + R"(, "weaponId": )" + foreignWeapon},
        {"weaponEquip", R"("avatorId": )" + foreignAvator + R"(, "weaponId": -1)"},
        {"weaponEquip", R"("avatorId": )" + a0 + R"(, "weaponId": 0)"},
        {"weaponEquip", R"("avatorId": )" + a0 + R"(, "weaponId": "1")"},
        {"weaponEquip", R"("avatorId": )" + a0},
        {"skinChange", R"("userSkinId": )" + std::to_string(skins[1]) + R"(, "avatorBaseId": 1)"}, // a kind-2 skin
        {"skinChange", R"("userSkinId": )" + foreignSkin + R"(, "avatorBaseId": 1)"},
        {"skinChange", R"("userSkinId": -1, "avatorBaseId": 99)"},
        {"skinChange", R"("userSkinId": 1.5, "avatorBaseId": 1)"},
        {"accessoryChange", R"("userAccessoryId": )" + charm + R"(, "avatorId": )" + a0}, // charm on a ribbon wearer
        {"accessoryChange", R"("userAccessoryId": )" + foreignAccessory + R"(, "avatorId": )" + a2},
        {"accessoryChange", R"("userAccessoryId": -1, "avatorId": )" + foreignAvator},
        {"accessoryChange", R"("userAccessoryId": )" + charm},
    };
    // Both lists are kept as text, so a change in any slot of any character or weapon shows up in
    // the comparison after the loop.
    const std::string before = [&] {
        auto state = home();
        return envelope::writeCompactJson(state["avators"]) + envelope::writeCompactJson(state["weapons"]);
    }();
    for (const Case& c : cases) {
        auto reply = send(c.mode, c.fields);
        // A refusal must come with an error text as well as without success.
        EXPECT_FALSE(reply["success"].IsTrue()) << c.mode << " " << c.fields;
        EXPECT_TRUE(reply.HasMember("error") && reply["error"].IsString()) << c.mode << " " << c.fields;
    }
    auto after = home();
    EXPECT_EQ(envelope::writeCompactJson(after["avators"]) + envelope::writeCompactJson(after["weapons"]), before);
    // The request is built by hand because it has to carry the other player's id. Their first
    // character must still wear nothing after the attempts to use their ids.
    auto theirs = call(*server, std::string(R"({"mode": "home", "token": "", "osType": "Android", "userId": ")") +
                                    other["userId"].GetString() + "\"}");
    EXPECT_EQ(record(theirs["avators"], other["avators"][0][0].GetInt())[25].Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, EquipCommands, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest
