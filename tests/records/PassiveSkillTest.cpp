/*
 * Checks how a passive skill is read from its array and put into words. There are two shapes: a
 * condition with threshold, kind and value, or a kind followed directly by its numbers. Each table
 * row goes through PassiveSkill::create for the character wording and through a whole Weapon for
 * the weapon wording, since the two use different phrases for the same data. Further tests cover
 * missing elements, rejected arrays and the attribute labels.
 */
#include "tests/records/RecordsFixture.h"

#include "records/PassiveSkill.h"
#include "records/Weapon.h"

using PassiveSkillTest = RecordFixture;

namespace {

engine::RefPtr<Weapon> weaponWithSkill(const std::string& skillJson)
{
    // The skill goes into element 20, the weapon's skill list; the other elements are filler that
    // keeps it at that index.
    std::string json = R"([1,1,0,1,0,0,0,1,"w","w",0,0,"a","move",0,0,40,0,1,[],[)" + skillJson + R"(],"",1])";
    return Weapon::load(parseArray(json));
}

} // namespace

// The same skill reads differently as a character's passive and as a weapon's.
TEST_F(PassiveSkillTest, PassiveAndWeaponTexts)
{
    struct Case {
        const char* json;
        const char* passive;
        const char* weapon;
    };
    // In the character wording the sign picks the word and the number is printed without it: -10
    // gives 10%ダウン. An unknown kind after a known condition leaves just the condition's text. The
    // member kinds take an attribute mask first, so 9, -5 reads as 「知」「技」 losing 5%.
    const Case cases[] = {
        {R"(["hpLess", 30, "heal", 20])", "HP30%以下の時にHP20%回復", "HP30%以下の時にHP20%回復"},
        {R"(["combo", 3, "damegeUp", -10])", "3問連続正解で攻撃力10%ダウン", "3コンボでダメージ10%ダウン"},
        {R"(["fastanswer", 5, "damegeUp", 15])", "5秒以内に解答で攻撃力15%アップ", "5秒以内に回答でダメージ15%アップ"},
        {R"(["percent", 20, "criticalUp", -5])", "20%の確率でクリティカル率5%ダウン", "20%の確率でクリティカル-5%アップ"},
        {R"(["hpMore", 80, "damegeDown", 10])", "HP80%以上の時に被ダメージ10%カット", "HP80%以上の時に被ダメージ10%ダウン"},
        {R"(["combo", 2, "skillUp", 1])", "2問連続正解でスキルポイント1獲得", "2コンボでスキルポイント1取得"},
        {R"(["percent", 50, "noReduce"])", "50%の確率で属性無視ダメージ", "50%の確率で属性無視ダメージ"},
        {R"(["combo", 2, "somethingElse", 1])", "2問連続正解で", "2コンボで"},
        {R"(["memberHpUp", 15, 20])", "全属性メンバーのHPを20%上昇", ""},
        {R"(["memberDamegeUp", 9, -5, 1])", "「知」「技」属性メンバーの攻撃力を5%減少", ""},
        {R"(["moreRing", -10])", "リング獲得数を10%ダウン", ""},
        {R"(["boutChance", 5])", "勝負チャンス発生率5%アップ", ""},
        {R"(["rareHunter", 3])", "アイテムの取得確率を3%アップ", ""},
    };
    for (const Case& c : cases) {
        PassiveSkill* skill = PassiveSkill::create(parseArray(c.json));
        ASSERT_TRUE(skill) << c.json;
        EXPECT_EQ(skill->toString(), c.passive) << c.json;
        // A skill with no weapon wording still fills its place in the list with an empty string,
        // so the expected vector has one element in those rows too.
        EXPECT_EQ(weaponWithSkill(c.json)->skillText(), std::vector<std::string>{c.weapon}) << c.json;
    }
}

// Shapes and missing elements: what becomes a skill and with which numbers.
TEST_F(PassiveSkillTest, PassiveShapes)
{
    PassiveSkill* conditional = PassiveSkill::create(parseArray(R"(["combo", 3, "heal"])"));
    ASSERT_TRUE(conditional);
    EXPECT_EQ(conditional->trigger, "combo");
    EXPECT_EQ(conditional->threshold, 3);
    EXPECT_EQ(conditional->kind, "heal");
    EXPECT_EQ(conditional->value, 0);

    PassiveSkill* member = PassiveSkill::create(parseArray(R"(["memberDamegeUp", 15, 5, 7])"));
    ASSERT_TRUE(member);
    // An empty trigger marks the unconditional shape; the numbers then move up into value, value2
    // and value3.
    EXPECT_TRUE(member->trigger.empty());
    EXPECT_EQ(member->value, 15);
    EXPECT_EQ(member->value2, 5);
    EXPECT_EQ(member->value3, 7);

    PassiveSkill* bare = PassiveSkill::create(parseArray(R"(["boutChance"])"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->value, 0);

    // Rejected are an empty array, an empty name, a number as name, and "heal", which is an effect
    // and cannot stand first without a condition.
    for (const char* json : {R"([])", R"([""])", R"(["heal", 3])", R"([5, 3])"})
        EXPECT_EQ(PassiveSkill::create(parseArray(json)), nullptr) << json;
    // A null is left out before the skill is read, so the trigger after it counts as element 0.
    PassiveSkill* afterNull = PassiveSkill::create(parseArray(R"([null, "combo", 2])"));
    ASSERT_TRUE(afterNull);
    EXPECT_EQ(afterNull->trigger, "combo");
    // The kind is missing here as well, yet a known condition is enough to make a skill.
    EXPECT_EQ(afterNull->threshold, 2);
    EXPECT_EQ(PassiveSkill::create(nullptr), nullptr);
}

TEST(PassiveSkill, AttributeText)
{
    EXPECT_EQ(PassiveSkill::attributeText(15), "全属性");
    // 9 = 1 + 8 names 知 and 技. The full set 15 is shortened to 全属性, while Avator::skillTargetText
    // spells out the four, and 0 leaves the bare suffix.
    EXPECT_EQ(PassiveSkill::attributeText(9), "「知」「技」属性");
    EXPECT_EQ(PassiveSkill::attributeText(14), "「技」「戦」「運」属性");
    EXPECT_EQ(PassiveSkill::attributeText(0), "属性");
}
