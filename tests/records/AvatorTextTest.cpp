/*
 * Pins the exact Japanese wording an Avator builds from its skill fields and its passives. The
 * tests set the fields by hand instead of loading a server array, so each expected string can be
 * worked out from the numbers beside it. One test walks a table of skill kinds; the other covers
 * the target label and the joined passive text.
 */
#include "tests/records/RecordsFixture.h"

#include "records/Avator.h"

using AvatorTextTest = RecordFixture;

// Every active-skill kind, for a single target, the whole side and attribute targets.
TEST_F(AvatorTextTest, SkillTexts)
{
    struct Case {
        const char* type;
        int target, value, turns;
        const char* text;
    };
    // A positive target is a set of attribute bits: 5 = 1 + 4 gives 「知」「運」. For "answer" the value
    // is how many choices go away, so 4 - 2 leaves 2; with the smallest int, 4 + 2147483648 =
    // 2147483652 needs arithmetic wider than int.
    const Case cases[] = {
        {"", -1, 0, 0, "無し"},
        {"attack", -2, 150, 1, "敵全体へ150%のダメージ"},
        {"attack", -1, 80, 1, "敵単体へ80%のダメージ"},
        {"heal", -1, 30, 1, "自分の体力を30%回復"},
        {"heal", -2, 30, 1, "味方全体の体力を30%回復"},
        {"regenerate", 5, 10, 3, "味方「知」「運」属性の体力を3ターンの間10%回復"},
        {"regenerate", -1, 10, 3, "自分の体力を3ターンの間10%回復"},
        {"damegeUp", -2, 30, 2, "味方全体の攻撃力を2ターンの間30%上昇"},
        {"damegeUp", -1, 30, 2, "自分の攻撃力を2ターンの間30%上昇"},
        {"damegeDown", 8, 20, 2, "味方「技」属性の被ダメージを2ターンの間20%カット"},
        {"damegeDown", -1, 20, 2, "自分の被ダメージを2ターンの間20%カット"},
        {"criticalUp", -2, 30, 2, "味方全体のクリティカルを2ターンの間30%上昇"},
        {"criticalUp", -1, 30, 2, "自分のクリティカルを2ターンの間30%上昇"},
        {"goad", -1, 50, 2, "敵の攻撃を2ターンの間引きつけ、被ダメージを50%カット"},
        {"attributeChange", -2, 9, 2, "2ターンの間、問題に「知」「技」属性を追加する"},
        {"poison", -2, 10, 3, "敵全体を3ターンの間毒状態にする"},
        {"answer", -1, 2, 3, "3ターンの間、4択問題を2択にする"},
        {"answer", -1, -2147483647 - 1, 3, "3ターンの間、4択問題を2147483652択にする"},
        {"unknownKind", -1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        Avator* a = Avator::create();
        a->skillType = c.type;
        a->skillTarget = c.target;
        a->skillValue = c.value;
        a->skillTurns = c.turns;
        EXPECT_EQ(a->skillText(), c.text) << c.type << " " << c.target;
    }
}

TEST_F(AvatorTextTest, SkillTargetAndPassiveTexts)
{
    Avator* a = Avator::create();
    // Labels come in a fixed order rather than bit order: 15 lists 技 (8) before 戦 (2) and 運 (4).
    const std::pair<int, const char*> targets[] = {{-1, "単体"}, {-2, "全体"}, {9, "「知」「技」属性"}, {6, "「戦」「運」属性"}, {15, "「知」「技」「戦」「運」属性"}};
    for (const auto& [target, text] : targets) {
        a->skillTarget = target;
        EXPECT_EQ(a->skillTargetText(), text) << target;
    }

    EXPECT_EQ(a->passiveText(), "");
    a->passives.emplace_back(PassiveSkill::create(parseArray(R"(["boutChance", 5])")));
    a->passives.emplace_back(PassiveSkill::create(parseArray(R"(["hpLess", 30, "heal", 20])")));
    // Passive texts are joined in list order with no separator between them.
    EXPECT_EQ(a->passiveText(), "勝負チャンス発生率5%アップHP30%以下の時にHP20%回復");
}
