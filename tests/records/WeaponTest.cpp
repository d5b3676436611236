/*
 * Checks how a Weapon is read from its 23-element array, found by id among the player's weapons,
 * and drawn as a thumbnail. The first test gives neighbouring fields different numbers, so a
 * shifted index shows up. The second fills the fake player's list, which loadFromId searches, and
 * ends by taking the player away.
 */
#include "tests/records/RecordsFixture.h"

#include "records/Weapon.h"

using WeaponTest = RecordFixture;

TEST_F(WeaponTest, WeaponArray)
{
    Weapon* w = Weapon::load(parseArray(R"([50, 101, 12, 4, 30, 20, 1, 3, "wp_sword_001", "sword", 10, 15, "attack_slash_02",
        "throw", 8, 9, 40, 7, 6, [["EF_normal", 1, 2], ["EF_hit_arrow"]], [["combo", 3, "damegeUp", 10], 5,
        ["nothing"], ["percent", 20, "criticalUp", 15], null, ["hpLess", 1, "heal", 1]], "hit.mp3", 2])"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->id, 50);
    EXPECT_EQ(w->baseId, 101);
    EXPECT_EQ(w->exp, 12);
    EXPECT_EQ(w->level, 4);
    EXPECT_EQ(w->attack, 30);
    EXPECT_EQ(w->hp, 20);
    EXPECT_EQ(w->overLimit, 1);
    EXPECT_EQ(w->rarity, 3);
    EXPECT_EQ(w->imageName, "wp_sword_001");
    EXPECT_EQ(w->name, "sword");
    EXPECT_EQ(w->hpGrowth, 10);
    EXPECT_EQ(w->attackGrowth, 15);
    EXPECT_EQ(w->attackAnimation, "attack_slash_02");
    EXPECT_EQ(w->motionName, "throw");
    EXPECT_EQ(w->storedNumber14, 8);
    EXPECT_EQ(w->storedNumber15, 9);
    EXPECT_EQ(w->maxLevel, 40);
    EXPECT_EQ(w->equippedBy, 7);
    EXPECT_EQ(w->attribute, 6);
    ASSERT_EQ(w->hitEffects->count(), 2u);
    EXPECT_EQ(w->hitSound, "hit.mp3");
    EXPECT_EQ(w->awakeCount, 2);
    EXPECT_TRUE(w->isCascadeOpacityEnabled());
    // Entries that make no skill are passed over; the null is left out.
    ASSERT_EQ(w->passives.size(), 3u);
    EXPECT_EQ(w->passives[1]->trigger, "percent");
    EXPECT_EQ(w->skillText(), (std::vector<std::string>{"3コンボでダメージ10%アップ", "20%の確率でクリティカル15%アップ", "HP1%以下の時にHP1%回復"}));
    // At level 60 the share is 1.0, so the result is the growth values themselves, HP first and
    // attack second.
    EXPECT_EQ(w->levelStatus(60), (std::array<int, 2>{10, 15}));
    // Key 1003 sorts by HP and 1004 by attack.
    EXPECT_EQ(w->sortNum(1003), 20);
    EXPECT_EQ(w->sortNum(1004), 30);

    Weapon* noSkills = Weapon::load(parseArray(R"([1, 1, 0, 1, 0, 0, 0, 1, "", "", 0, 0, "", "", 0, 0, 0, 0, 0, [], [], "", 0])"));
    EXPECT_TRUE(noSkills->passives.empty());
    Weapon* cut = Weapon::load(parseArray(R"([1, 1, "x"])"));
    EXPECT_EQ(cut->level, 0);
    // Even a cut-off array gives an empty effect list rather than null.
    EXPECT_TRUE(cut->hitEffects && cut->hitEffects->empty());
    EXPECT_EQ(Weapon::load(nullptr), nullptr);
}

TEST_F(WeaponTest, LoadFromIdAndThumbnail)
{
    // The player's list holds raw server arrays, not Weapon objects; loadFromId matches on element
    // 0 and builds the weapon from the matching array.
    player.weapons->add(parseArray(R"([4, 101, 0, 1, 0, 0, 0, 1, "wp_sword_001"])"));
    player.weapons->add(parseArray(R"([9, 102, 0, 1, 0, 0, 0, 1, "wp_bow_001"])"));
    ASSERT_TRUE(Weapon::loadFromId(9));
    EXPECT_EQ(Weapon::loadFromId(9)->baseId, 102);
    EXPECT_EQ(Weapon::loadFromId(5), nullptr);

    engine::Sprite* thumbnail = Weapon::loadFromId(4)->thumbnailImage();
    EXPECT_EQ(thumbnail->tag(), 1000);
    EXPECT_EQ(thumbnail->position(), engine::Vec2(90, 87.5f));
    // Searched for within the name, since it may carry a folder in front.
    EXPECT_NE(thumbnail->displayedImageName().find("wp_sword_001_thumbnail.png"), std::string::npos);
    // A weapon without an image name falls back to the eraser picture.
    EXPECT_NE(Weapon::create()->thumbnailImage()->displayedImageName().find("00_eraser.png"), std::string::npos);

    PlayerRecords::setShared(nullptr);
    // With no player registered there is no list to search, so the result is null instead of a
    // crash.
    EXPECT_EQ(Weapon::loadFromId(9), nullptr);
}
