/*
 * Feeds hand-written JSON arrays through Avator::load and checks the fields, sums and lookups of
 * the resulting character. Two builders produce the array text, so a test varies just the
 * attribute, weapon or passive it cares about; enemies are written out inline in a shorter layout.
 * The layout is recognised from the array itself: the 27-element arrays come back on the player
 * side, the short ones on the enemy side. State shared beyond a single record is the fixture's
 * player, whose list loadFromId searches, and the shared Lua sandbox, which the script test resets
 * before and after use.
 */
#include "tests/records/RecordsFixture.h"

#include "engine/lua/LuaSandbox.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"

#include <climits>
#include <set>

using AvatorRecordTest = RecordFixture;

namespace {

// A character array with the attribute, weapon and passive given.
std::string character(int attribute, const std::string& weapon = "[]", const std::string& passive = "[]")
{
    // Position is meaning here, and the text must keep all 27 elements to be read as a character.
    // Attribute sits at index 11, the passive at 21, the weapon at 22, the empty accessory at 25
    // and the awakening count at 26. The passive is one flat array, unlike a weapon's, which is a
    // list of arrays.
    return "[7, 3, 10, 5, 40, 300, 1, 4, \"img\", \"name\", \"t10\", " + std::to_string(attribute) +
           ", 120, 45, \"t14\", 40, \"heal\", 8, 30, 2, -2, " + passive + ", " + weapon +
           ", \"normal\", \"ribbon\", [], 2]";
}

std::string weapon(int attribute, int hp, int attack, const std::string& passives = "[]", int awake = 0)
{
    // Attack comes before hit points in the array (indices 4 and 5), the reverse of the parameter
    // order. The attribute is at 18, the list of passives at 20 and the awakening count last, at
    // 22.
    return "[50, 101, 0, 1, " + std::to_string(attack) + ", " + std::to_string(hp) + ", 0, 3, \"wp\", \"sword\", 10, 15, " +
           "\"attack_slash_02\", \"throw\", 0, 0, 40, 7, " + std::to_string(attribute) + ", [[\"EF_normal\", 1, 2]], " +
           passives + ", \"hit.mp3\", " + std::to_string(awake) + "]";
}

} // namespace

// Every member of the character layout, and the weapon's looks taken over.
TEST_F(AvatorRecordTest, CharacterArrayFillsEveryMember)
{
    // The weapon's attribute 2 shares no bit with the character's 1, and the values in the arrays
    // differ enough that most swapped indices would show up as a wrong member.
    Avator* a = Avator::load(parseArray(character(1, weapon(2, 100, 55), R"(["combo", 3, "heal", 5])")));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 7);
    EXPECT_EQ(a->baseId, 3);
    EXPECT_EQ(a->exp, 10);
    EXPECT_EQ(a->level, 5);
    EXPECT_EQ(a->baseAttack, 40);
    EXPECT_EQ(a->baseHp, 300);
    EXPECT_EQ(a->overLimit, 1);
    EXPECT_EQ(a->rarity, 4);
    EXPECT_EQ(a->imageName, "img");
    EXPECT_EQ(a->name, "name");
    EXPECT_EQ(a->text10, "t10");
    EXPECT_EQ(a->text14, "t14");
    EXPECT_EQ(a->hpGrowth, 120);
    EXPECT_EQ(a->attackGrowth, 45);
    EXPECT_EQ(a->maxLevel, 40);
    EXPECT_EQ(a->skillType, "heal");
    EXPECT_EQ(a->skillPointMax, 8);
    EXPECT_EQ(a->skillValue, 30);
    EXPECT_EQ(a->skillTurns, 2);
    EXPECT_EQ(a->skillTarget, -2);
    ASSERT_EQ(a->passives.size(), 1u);
    EXPECT_EQ(a->passives[0]->trigger, "combo");
    ASSERT_TRUE(a->getWeapon());
    EXPECT_EQ(a->getWeapon()->id, 50);
    EXPECT_EQ(a->skinName, "normal");
    EXPECT_EQ(a->accessoryGroup, "ribbon");
    EXPECT_EQ(a->getAccessory(), nullptr);
    EXPECT_EQ(a->awakeCount, 2);
    // The array has no side element; the side follows from the layout that was recognised.
    EXPECT_EQ(a->side, Avator::kPlayerSide);
    EXPECT_EQ(a->skillPoint, 0);
    EXPECT_EQ(a->maxHp, a->hp);
    // Both names come from the weapon, indices 13 and 12 of its array; a character without one
    // falls back to "move" and "attack_slash_01".
    EXPECT_EQ(a->motionName, "throw");
    EXPECT_EQ(a->attackAnimation, "attack_slash_02");
    EXPECT_TRUE(a->isCascadeOpacityEnabled());
}

// A weapon sharing an attribute bit gives 1.2 times its values (floored); others give them plain.
TEST_F(AvatorRecordTest, WeaponBonusRules)
{
    struct Case {
        int attribute, weaponAttribute, weaponHp, weaponAttack;
        int hp, attack, effective;
    };
    // Bases are 300 hit points and 40 attack. For attributes 3 and 6 the shared bit is 2, so 7 ×
    // 1.2 = 8.4 adds 8 and 9 × 1.2 = 10.8 adds 10, while the effective attribute is the union, 3 |
    // 6 = 7. The negative row tells flooring from truncation: −3.6 becomes −4, giving 296, where
    // truncation would give 297.
    const Case cases[] = {
        {1, 1, 100, 55, 420, 106, 1},  // + 120, + 66
        {1, 2, 100, 55, 400, 95, 3},   // plain sums
        {3, 6, 7, 9, 308, 50, 7},      // ⌊8.4⌋, ⌊10.8⌋
        {1, 1, -3, -1, 296, 38, 1},    // ⌊−3.6⌋, ⌊−1.2⌋
    };
    for (const Case& c : cases) {
        Avator* a = Avator::load(parseArray(character(c.attribute, weapon(c.weaponAttribute, c.weaponHp, c.weaponAttack))));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->hp, c.hp) << c.attribute << "/" << c.weaponAttribute;
        EXPECT_EQ(a->maxHp, c.hp);
        EXPECT_EQ(a->attack, c.attack) << c.attribute << "/" << c.weaponAttribute;
        EXPECT_EQ(a->effectiveAttribute, c.effective);
        // The union goes into effectiveAttribute alone; the character's own attribute must survive
        // equipping a weapon.
        EXPECT_EQ(a->attribute, c.attribute);
    }
    Avator* bare = Avator::load(parseArray(character(1)));
    EXPECT_EQ(bare->hp, 300);
    EXPECT_EQ(bare->attack, 40);
    EXPECT_EQ(bare->getWeapon(), nullptr);
    EXPECT_EQ(bare->motionName, "move");
    EXPECT_EQ(bare->attackAnimation, "attack_slash_01");
}

// Enemies: a wounded one keeps its hit points when its weapon adds some, and no 1.2 rule.
TEST_F(AvatorRecordTest, EnemyArrays)
{
    // Enemy order is id, name, attack, current hit points, maximum, picture, attribute, turns,
    // script, weapon, then the drop. Enemy and weapon share attribute 4, yet the sums stay plain:
    // 120 + 30 = 150 and 20 + 10 = 30, not the 156 and 32 that the 1.2 rule would give.
    Avator* wounded = Avator::load(parseArray(
        R"([9001, "slime", 20, 80, 120, "en_slime", 4, 2, "", )" + weapon(4, 30, 10) + R"(, "ring", 10, 0, 0])"));
    ASSERT_TRUE(wounded);
    EXPECT_EQ(wounded->side, Avator::kEnemySide);
    EXPECT_EQ(wounded->id, 9001);
    EXPECT_EQ(wounded->baseId, 9001);
    EXPECT_EQ(wounded->hp, 80);
    EXPECT_EQ(wounded->maxHp, 150);
    EXPECT_EQ(wounded->baseHp, 120);
    EXPECT_EQ(wounded->attack, 30);
    EXPECT_EQ(wounded->baseAttack, 20);
    // One array element, index 7, fills both the running counter and the interval.
    EXPECT_EQ(wounded->turnCounter, 2);
    EXPECT_EQ(wounded->attackInterval, 2);
    EXPECT_EQ(wounded->skinName, "normal");
    EXPECT_EQ(wounded->dropKind, "ring");
    EXPECT_EQ(wounded->dropAmount, 10);
    EXPECT_EQ(wounded->scripted, nullptr);

    // At full health the current hit points rise together with the maximum, 120 + 30 = 150, so a
    // fresh enemy does not start out wounded. The array also ends after the weapon, with no drop
    // elements.
    Avator* whole = Avator::load(parseArray(R"([1, "x", 20, 120, 120, "i", 4, 2, "", )" + weapon(4, 30, 10) + "]"));
    EXPECT_EQ(whole->hp, 150);
    EXPECT_EQ(whole->maxHp, 150);

    struct Drop {
        const char* tail;
        const char* kind;
        int amount, item;
    };
    // Each row pairs the end of an array with the drop it must yield. The item number counts for
    // "item" alone, so "key" ignores its 9. An unknown kind such as "gem" keeps its name but drops
    // an amount of 0.
    const Drop drops[] = {
        {R"("none", 5, 0, 9])", "none", 0, 0},
        {R"("key", 2, 0, 9])", "key", 2, 0},
        {R"("item", 3, 0, 31])", "item", 3, 31},
        {R"("item", 3])", "item", 3, 0}, // 12 elements: the item number is missing
        {R"("gem", 3, 0, 31])", "gem", 0, 0},
        {"]", "none", 0, 0},
    };
    for (const Drop& d : drops) {
        std::string json = std::string(R"([1, "x", 1, 1, 1, "i", 1, 1, "", [], )") + d.tail;
        // The shared prefix ends in a comma, so appending a bare bracket would leave a trailing
        // comma; the case without drop elements therefore uses its own complete array.
        if (std::string(d.tail) == "]") json = R"([1, "x", 1, 1, 1, "i", 1, 1, "", []])";
        Avator* e = Avator::load(parseArray(json));
        EXPECT_EQ(e->dropKind, d.kind) << json;
        EXPECT_EQ(e->dropAmount, d.amount) << json;
        EXPECT_EQ(e->dropItemId, d.item) << json;
    }
}

// Short, mistyped and out-of-range arrays give defaults, never a crash or undefined numbers.
TEST_F(AvatorRecordTest, ShortAndMistypedArraysGiveDefaults)
{
    EXPECT_EQ(Avator::load(nullptr), nullptr);

    // An empty array still makes an object, an enemy with defaults; a null array is what makes
    // load return null.
    Avator* empty = Avator::load(parseArray("[]"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->side, Avator::kEnemySide);
    EXPECT_EQ(empty->hp, 0);
    EXPECT_EQ(empty->dropKind, "none");

    // 27 elements of the wrong kinds: every number 0, every text empty, no lists.
    std::string wrong = "[";
    // Even indices hold objects and odd ones the string "7". Index 0 thus offers an object as the
    // id, index 8 an object as the picture name, index 21 a string as the passive and index 22 an
    // object as the weapon. The length of 27 still selects the character layout.
    for (int i = 0; i < 27; ++i) wrong += std::string(i ? "," : "") + (i % 2 ? "\"7\"" : "{\"a\":1}");
    Avator* mistyped = Avator::load(parseArray(wrong + "]"));
    ASSERT_TRUE(mistyped);
    EXPECT_EQ(mistyped->side, Avator::kPlayerSide);
    EXPECT_EQ(mistyped->id, 0);
    EXPECT_EQ(mistyped->imageName, "");
    EXPECT_TRUE(mistyped->passives.empty());
    EXPECT_EQ(mistyped->getWeapon(), nullptr);

    // The order of clamping shows in the attack: −2000000000 × 1.2 is first clamped to INT_MIN,
    // then the base 40 is added. Clamping just the final sum would give INT_MIN itself. The hit
    // points need a second clamp, since INT_MAX + 300 would overflow.
    Avator* huge = Avator::load(parseArray(character(1, weapon(1, 2000000000, -2000000000))));
    EXPECT_EQ(huge->hp, INT_MAX);
    EXPECT_EQ(huge->attack, INT_MIN + 40);
    // Values beyond int saturate at the nearer limit, and fractions are cut towards zero: 1.9
    // gives 1 and −2.9 gives −2.
    Avator* saturated = Avator::load(parseArray(R"([1e300, "x", -1e300, 5e9, 5e9, "i", 1.9, -2.9])"));
    EXPECT_EQ(saturated->id, INT_MAX);
    EXPECT_EQ(saturated->attack, INT_MIN);
    EXPECT_EQ(saturated->hp, INT_MAX);
    EXPECT_EQ(saturated->attribute, 1);
    EXPECT_EQ(saturated->turnCounter, -2);

    // JSON has no way to write NaN, so it is put into the parsed array at index 5, the base hit
    // points.
    engine::RefPtr<engine::Array> nan = parseArray(character(1));
    nan->removeAt(5);
    nan->insert(5, engine::Double::create(std::nan("")));
    EXPECT_EQ(Avator::load(nan.get())->baseHp, 0);
}

// Enemy scripts run in the sandbox; one that fails to load leaves the enemy plain.
TEST_F(AvatorRecordTest, EnemyScriptsRunSandboxed)
{
    // The sandbox is shared by the whole process, so functions and errors left by an earlier test
    // would otherwise colour these checks.
    engine::LuaSandbox::shared().reset();
    auto enemy = [&](const std::string& script) {
        // The script is inserted as a string object after parsing, which spares it JSON escaping
        // of quotes and control bytes. Index 8 is the last element, so removing it and appending
        // puts the script back in the same place.
        engine::Array* data = parseArray(R"([1, "boss", 10, 100, 100, "img", 1, 3, ""])");
        data->removeAt(8);
        data->add(engine::String::create(script));
        return Avator::load(data);
    };
    Avator* scripted = enemy("function attack() ret = {type = 1} end function damege(a, b) return 5 end");
    EXPECT_EQ(scripted->scripted, &engine::LuaSandbox::shared());
    EXPECT_TRUE(engine::LuaSandbox::shared().hasFunction("damege"));

    // In turn: a syntax error, a call to the operating system, an endless loop that has to be cut
    // off for load to return at all, and the opening bytes of a precompiled Lua chunk.
    for (const char* bad : {"function (", "os.execute('true')", "while true do end", "\x1bLua"})
        EXPECT_EQ(enemy(bad)->scripted, nullptr) << bad;
    enemy("error('boom')");
    EXPECT_EQ(engine::LuaSandbox::shared().lastError(), "enemy 1:1: boom");
    engine::LuaSandbox::shared().reset();
}

// Own passives always act; a weapon's only up to its awakening count, except for enemies.
TEST_F(AvatorRecordTest, AllPassivesFollowAwakening)
{
    const std::string skills = R"([["combo", 3, "heal", 5], ["percent", 10, "skillUp", 1], null, ["hpLess", 5, "heal", 9]])";
    // Awakening count 1 lets through just the first weapon passive, and own passives come first in
    // the result. The two-element form stores its name in kind, whereas the four-element form
    // starts with the trigger.
    Avator* a = Avator::load(parseArray(character(1, weapon(2, 0, 0, skills, 1), R"(["boutChance", 5])")));
    ASSERT_EQ(a->getWeapon()->passives.size(), 3u); // the null is left out
    std::vector<PassiveSkill*> all = a->getAllPassive();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->kind, "boutChance");
    EXPECT_EQ(all[1]->trigger, "combo");

    // The weapon's awakening count is 0, which would silence all its passives on a player
    // character; the enemy still gets the three.
    Avator* e = Avator::load(parseArray(R"([1, "x", 1, 1, 1, "i", 1, 1, "", )" + weapon(2, 0, 0, skills, 0) + "]"));
    EXPECT_EQ(e->getAllPassive().size(), 3u);
}

// levelStatus, sortNum, loadFromId and the copy used for second pictures.
TEST_F(AvatorRecordTest, LookupsAndClone)
{
    engine::RefPtr<Avator> a = Avator::load(parseArray(character(1, weapon(1, 100, 55), R"(["boutChance", 5])")));
    // Level 1 gives three tenths of the growth values 120 and 45: 36, and 13.5 floored to 13.
    // Level 0 counts as level 1, and 200, past the maximum level of 40, gives the full values.
    EXPECT_EQ(a->levelStatus(1), (std::array<int, 2>{36, 13}));
    EXPECT_EQ(a->levelStatus(0), a->levelStatus(1));
    EXPECT_EQ(a->levelStatus(200), (std::array<int, 2>{120, 45}));
    // The codes 1000 to 1004 select id, rarity, level, hit points and attack, the last two
    // including the weapon bonus (300 + 120, 40 + 66). An unknown code sorts as 0.
    const int sorted[] = {a->sortNum(1000), a->sortNum(1001), a->sortNum(1002), a->sortNum(1003), a->sortNum(1004), a->sortNum(1005)};
    EXPECT_EQ(std::vector<int>(std::begin(sorted), std::end(sorted)), (std::vector<int>{7, 4, 5, 420, 106, 0}));

    // Two entries carry id 7 with different pictures, so the lookup has to return the first match
    // in list order.
    player.avators->add(parseArray(R"([3, 1, 0, 1, 0, 0, 0, 1, "first", "", "", 1, 0, 0, "", 1, "", 0, 0, 0, 0, [], [], "", "", [], 0])"));
    player.avators->add(parseArray(character(1)));
    player.avators->add(parseArray(R"([7, 1, 0, 1, 0, 0, 0, 1, "second", "", "", 1, 0, 0, "", 1, "", 0, 0, 0, 0, [], [], "", "", [], 0])"));
    ASSERT_TRUE(Avator::loadFromId(7));
    EXPECT_EQ(Avator::loadFromId(7)->imageName, "img");
    EXPECT_EQ(Avator::loadFromId(8), nullptr);

    // The battle state is changed before copying, so the zeros and the false flag checked below
    // prove that it is not carried over.
    a->hpChange(-100);
    a->skillPoint = 3;
    a->dead = true;
    Avator* c = a->clone();
    EXPECT_EQ(c->id, 7);
    EXPECT_EQ(c->maxHp, 420);
    EXPECT_EQ(c->effectiveAttribute, 1);
    // The copy points at the same weapon object, so a change to that weapon shows on both
    // characters.
    EXPECT_EQ(c->getWeapon(), a->getWeapon());
    EXPECT_EQ(c->skinName, "normal");
    EXPECT_EQ(c->text14, "t14");
    EXPECT_EQ(c->awakeCount, 2);
    // Neither the wounded 320 nor the maximum of 420 is copied: current hit points and attack stay
    // 0, so the copy is fit for display and not for battle.
    EXPECT_EQ(c->hp, 0);
    EXPECT_EQ(c->attack, 0);
    EXPECT_EQ(c->skillPoint, 0);
    EXPECT_FALSE(c->dead);
    EXPECT_TRUE(c->passives.empty());
    EXPECT_EQ(c->accessoryGroup, "");
    EXPECT_TRUE(c->isCascadeOpacityEnabled());
}

// Every entry of the generated master data loads with its own number and picture.
TEST_F(AvatorRecordTest, SampleMasterDataLoads)
{
    const std::string text = sampleFile("serve/GDT/GDT_avator.json");
    ASSERT_FALSE(text.empty()) << "sample content missing";
    engine::Dictionary* avators = parseObject(text);
    ASSERT_GE(avators->count(), 5u);
    for (const auto& [key, value] : *avators) {
        // An entry that is not an array casts to null, and load then returns null, so the
        // assertion below stops with the offending key.
        Avator* a = Avator::load(dynamic_cast<engine::Array*>(value.get()));
        ASSERT_TRUE(a) << key;
        // The key is the master number, which a character holds in baseId (index 1), while a
        // weapon is matched by its id (index 0).
        EXPECT_EQ(std::to_string(a->baseId), key);
        EXPECT_EQ(a->side, Avator::kPlayerSide) << key;
        EXPECT_FALSE(a->imageName.empty()) << key;
        EXPECT_FALSE(GDTUtil::path(a->imageName + ".json").empty()) << key;
        EXPECT_NE(a->skillText(), "") << key;
    }
    engine::Dictionary* weapons = parseObject(sampleFile("serve/GDT/GDT_weapon.json"));
    ASSERT_GE(weapons->count(), 4u);
    // The sample weapons carry every number of passive skills a weapon can have, none to four.
    std::set<size_t> passiveCounts;
    for (const auto& [key, value] : *weapons) {
        Weapon* w = Weapon::load(dynamic_cast<engine::Array*>(value.get()));
        ASSERT_TRUE(w) << key;
        EXPECT_EQ(std::to_string(w->id), key);
        EXPECT_LE(w->passives.size(), 4u) << key;
        passiveCounts.insert(w->passives.size());
        EXPECT_FALSE(GDTUtil::path(w->imageName + ".png").empty()) << key;
    }
    EXPECT_EQ(passiveCounts, (std::set<size_t>{0, 1, 2, 3, 4}));
}
