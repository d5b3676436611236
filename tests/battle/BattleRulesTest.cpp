#include "battle/BattleRules.h"

#include "engine/Random.h"
#include "records/Avator.h"
#include "records/Buff.h"
#include "records/QuizData.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>

using namespace engine;
using battle::Tally;

namespace {

// Game chances from a list, so a test says which way every draw goes.
class ScriptedChances {
public:
    explicit ScriptedChances(std::deque<uint32_t> values) : values_(std::move(values))
    {
        setRandom32Source([this] {
            uint32_t v = values_.empty() ? 0 : values_.front();
            if (!values_.empty()) values_.pop_front();
            return v;
        });
    }
    ~ScriptedChances() { setRandom32Source({}); }

private:
    std::deque<uint32_t> values_;
};

RefPtr<Avator> fighter(int id, int projected, bool goad = false, bool dead = false)
{
    RefPtr<Avator> a(Avator::create());
    a->id = id;
    a->hp = projected;
    a->projectedHp = projected;
    a->dead = dead;
    if (goad) a->buffs.push_back(Buff::create(Buff::kGoad, 0, 1));
    return a;
}

const QuizData& quiz(const std::string& type, std::vector<std::string> answers, std::vector<std::string> wrong = {})
{
    // Kept for the whole test run: the cases refer to them by reference.
    static std::vector<RefPtr<QuizData>> made;
    RefPtr<QuizData> q(makeAutoreleased<QuizData>());
    q->type = type;
    q->answers = std::move(answers);
    q->wrongAnswers = std::move(wrong);
    made.push_back(q);
    return *q;
}

} // namespace

TEST(BattleDamage, AttributeAdvantageTable)
{
    struct Case {
        int attacker, target, expected;
    };
    const Case cases[] = {
        {2, 1, 140},  // 戦 on 知: strong
        {8, 1, 60},   // 技 on 知: weak
        {9, 1, 100},  // 知|技 on 知: the neutral 知 wins over the weak 技
        {4, 3, 140},  // 運 on 知|戦: neutral from 知, strong from 戦
        {0, 1, 100},  // no attribute: the base value
        {1, 0, 100},
        {4, 2, 140},  // 運 on 戦
        {1, 2, 60},   // 知 on 戦
        {1, 8, 140},  // 知 on 技
        {4, 8, 60},   // 運 on 技
        {16, 1, 0},   // a bit outside the four: nothing applies
    };
    for (const Case& c : cases)
        EXPECT_EQ(battle::attributeDamage(100, c.attacker, c.target), c.expected) << c.attacker << " on " << c.target;
}

TEST(BattleDamage, CriticalDoublesAfterTheFactorAndBeforeReductions)
{
    std::vector<RefPtr<Buff>> half{RefPtr<Buff>(Buff::create(Buff::kDamageDown, 50, 1))};
    std::vector<RefPtr<Buff>> twoHalves{RefPtr<Buff>(Buff::create(Buff::kDamageDown, 50, 1)),
                                        RefPtr<Buff>(Buff::create(Buff::kGoad, 50, 1))};
    EXPECT_EQ(battle::blowDamage(100, 2, 1, false, false, half), 70);
    EXPECT_EQ(battle::blowDamage(100, 2, 1, false, true, half), 140);
    EXPECT_EQ(battle::blowDamage(100, 0, 1, false, false, twoHalves), 25);
    // No reduction lifts a weak blow to the base value, before the buffs still cut it.
    EXPECT_EQ(battle::blowDamage(100, 8, 1, true, false, {}), 100);
    EXPECT_EQ(battle::blowDamage(100, 8, 1, false, false, {}), 60);
    // Huge numbers saturate instead of wrapping.
    EXPECT_EQ(battle::blowDamage(INT_MAX, 0, 1, false, true, {}), INT_MAX);
    EXPECT_EQ(battle::saturatedAdd(INT_MAX, 5), INT_MAX);
    EXPECT_EQ(battle::saturatedAdd(INT_MIN, -5), INT_MIN);
    EXPECT_EQ(battle::saturatedFromDouble(1e300), INT_MAX);
    EXPECT_EQ(battle::saturatedFromDouble(std::nan("")), 0);
    EXPECT_EQ(battle::hpPercent(5, 0), 0);
    EXPECT_EQ(battle::hpPercent(40, 100), 40);
}

TEST(BattleTargets, SelectTargetTable)
{
    using Side = std::vector<RefPtr<Avator>>;
    Side party{fighter(1, 100), fighter(2, 100)};
    {
        // A goad wins over the marked enemy; with several the last one.
        Side enemies{fighter(1, 50, true), fighter(2, 50), fighter(3, 50, true)};
        EXPECT_EQ(battle::selectTarget(Avator::kPlayerSide, -1, party, enemies, 2), 2u);
    }
    {
        // The marked enemy while it still stands; once its decided damage kills it, a random one
        // of those still standing.
        Side enemies{fighter(1, 50), fighter(2, 50), fighter(3, 50)};
        EXPECT_EQ(battle::selectTarget(Avator::kPlayerSide, -1, party, enemies, 3), 2u);
        enemies[2]->projectedHp = 0;
        ScriptedChances chances({1});
        EXPECT_EQ(battle::selectTarget(Avator::kPlayerSide, -1, party, enemies, 3), 1u);
    }
    {
        // Nobody left standing: any enemy of the whole list; a preferred slot otherwise.
        Side enemies{fighter(1, 0), fighter(2, 0)};
        ScriptedChances chances({3});
        EXPECT_EQ(battle::selectTarget(Avator::kPlayerSide, -1, party, enemies, -1), 1u);
        enemies[0]->projectedHp = 10;
        EXPECT_EQ(battle::selectTarget(Avator::kPlayerSide, 1, party, enemies, -1), 1u);
    }
    {
        // Against the party: dead members are skipped, a goad still wins over a slot.
        Side members{fighter(1, 100), fighter(2, 100, true, true), fighter(3, 100, true)};
        EXPECT_EQ(battle::selectTarget(Avator::kEnemySide, 0, members, {}, -1), 2u);
    }
    // An empty side gives no target.
    EXPECT_FALSE(battle::selectTarget(Avator::kPlayerSide, -1, party, {}, -1));
    EXPECT_FALSE(battle::selectTarget(Avator::kEnemySide, -1, {}, party, -1));
}

TEST(BattleAnswers, ChoicesAndVerdicts)
{
    const QuizData& normal = quiz("normal", {"right", "w1", "w2", "w3"});
    struct Drop {
        int n;
        size_t count;
    };
    // The answer-reducing buff drops from the end and never the right answer.
    for (Drop d : {Drop{0, 4}, Drop{2, 2}, Drop{3, 1}, Drop{9, 1}, Drop{-2, 4}}) {
        auto choices = battle::answerChoices(normal, d.n);
        ASSERT_EQ(choices.size(), d.count) << d.n;
        EXPECT_EQ(choices.front(), "right");
    }
    EXPECT_TRUE(battle::normalCorrect(normal, "right"));
    EXPECT_FALSE(battle::normalCorrect(normal, "w1"));
    EXPECT_FALSE(battle::normalCorrect(quiz("normal", {}), ""));

    const QuizData& multi = quiz("multi", {"a", "b"}, {"x", "y"});
    EXPECT_EQ(battle::answerChoices(multi, 3).size(), 4u);
    const std::vector<std::string> labels{"x", "a", "y", "b"};
    EXPECT_TRUE(battle::multiCorrect(multi, labels, {false, true, false, true}));
    EXPECT_FALSE(battle::multiCorrect(multi, labels, {true, true, true, true}));
    EXPECT_FALSE(battle::multiCorrect(multi, labels, {false, true, false, false}));
    EXPECT_FALSE(battle::multiCorrect(multi, labels, {false, false, false, false}));

    const QuizData& sort = quiz("sort", {"one", "two", "three", "four"});
    const std::vector<std::string> shown{"two", "four", "one", "three"};
    EXPECT_TRUE(battle::sortCorrect(sort, shown, {3, 1, 4, 2}));
    EXPECT_FALSE(battle::sortCorrect(sort, shown, {1, 3, 4, 2}));
    EXPECT_FALSE(battle::sortCorrect(sort, shown, {3, 1, 4}));
    // Fewer than four answers can never be put in order.
    EXPECT_FALSE(battle::sortCorrect(quiz("sort", {"two", "four", "one"}), shown, {1, 2, 3, 4}));
}

TEST(BattleAnswers, ShuffleKeepsEveryChoiceAndDependsOnTheSeed)
{
    std::vector<std::string> base{"a", "b", "c", "d"};
    std::vector<std::string> first = base, second = base;
    std::mt19937 g1(7), g2(7);
    battle::shuffleChoices(first, g1);
    battle::shuffleChoices(second, g2);
    EXPECT_EQ(first, second);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, base);
    int moved = 0;
    for (uint32_t seed = 0; seed < 20; ++seed) {
        std::vector<std::string> c = base;
        std::mt19937 g(seed);
        battle::shuffleChoices(c, g);
        moved += c != base;
    }
    EXPECT_GT(moved, 10);
}

TEST(BattleClock, DigitsAndColour)
{
    EXPECT_EQ(battle::clockDigits(5.999f), "0599");
    EXPECT_FALSE(battle::clockRed(5.999f));
    EXPECT_EQ(battle::clockDigits(5.0f), "0500");
    EXPECT_TRUE(battle::clockRed(5.0f));
    EXPECT_EQ(battle::clockDigits(15.0f), "1500");
    EXPECT_EQ(battle::clockDigits(0.0f), "0000");
}

TEST(BattleQuestions, ChosenCardIsReplacedByTheLast)
{
    std::vector<RefPtr<QuizData>> list;
    for (int id = 1; id <= 6; ++id) {
        RefPtr<QuizData> q(makeAutoreleased<QuizData>());
        q->quizId = id;
        list.push_back(q);
    }
    RefPtr<QuizData> taken = battle::takeQuestion(list, 1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->quizId, 2);
    std::vector<int> ids;
    for (auto& q : list) ids.push_back(q->quizId);
    EXPECT_EQ(ids, (std::vector<int>{1, 6, 3, 4, 5}));
    EXPECT_FALSE(battle::takeQuestion(list, 9));
}

TEST(BattleMissions, Boundaries)
{
    Tally tally;
    tally.turns = 7;
    tally.maxCombo = 3;
    tally.attackDameges = {120, 480};
    tally.receiveDameges = {0, 0};
    tally.answerTimes = {3.0f, 4.0f};
    tally.party = {{3, 1, 10, false}, {4, 3, 20, false}};
    tally.quizResults = {true, true};
    struct Case {
        const char* type;
        int value;
        bool achieved;
    };
    const Case cases[] = {
        {"turnlimit", 7, true},   {"turnlimit", 6, false}, {"combo", 3, true},       {"combo", 4, false},
        {"overdamege", 480, true}, {"overdamege", 481, false}, {"nodamege", 0, true}, {"speedanswer", 3, false},
        {"memberlimit", 4, true}, {"memberlimit", 3, false}, {"attribute", 1, true},  {"attribute", 2, false},
        {"levellimit", 15, true}, {"levellimit", 14, false}, {"allcorrect", 0, true}, {"noskill", 0, true},
        {"useskill", 1, false},   {"nodead", 0, true},       {"unknown", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(battle::missionAchieved(c.type, c.value, tally), c.achieved) << c.type << " " << c.value;

    // The mean answer time: 3.0 and 4.0 make 3.5, within 3.5; 3.0 and 4.2 do not.
    Tally fast;
    fast.answerTimes = {3.0f, 4.0f};
    EXPECT_FALSE(battle::missionAchieved("speedanswer", 3, fast));
    Tally half = fast;
    EXPECT_TRUE(battle::missionAchieved("speedanswer", 4, half));
    Tally none;
    EXPECT_FALSE(battle::missionAchieved("speedanswer", 100, none));
    // No party: a mean level says nothing.
    EXPECT_FALSE(battle::missionAchieved("levellimit", 60, none));
    Tally hurt = tally;
    hurt.receiveDameges.push_back(1);
    hurt.quizResults.push_back(false);
    hurt.party[0].dead = true;
    EXPECT_FALSE(battle::missionAchieved("nodamege", 0, hurt));
    EXPECT_FALSE(battle::missionAchieved("allcorrect", 0, hurt));
    EXPECT_FALSE(battle::missionAchieved("nodead", 0, hurt));
}

TEST(BattleReport, ClearAndAnalysisTextsByteForByte)
{
    std::vector<battle::Result> results;
    battle::setResult(results, "101", false, 1);
    battle::setResult(results, "102", false, 0);
    battle::setResult(results, "900", true, 0);
    const std::vector<std::string> flags{"Bras_0001_combo_mission"};
    const std::vector<std::string> noFlags;
    EXPECT_EQ(battle::clearDataText(results, &flags),
              R"({"clearData":{"101":true,"102":false,"900":0},"missionFlg":{"Bras_0001_combo_mission":true}})");
    EXPECT_EQ(battle::clearDataText(results, &noFlags), R"({"clearData":{"101":true,"102":false,"900":0},"missionFlg":{}})");
    EXPECT_EQ(battle::clearDataText(results, nullptr), R"({"clearData":{"101":true,"102":false,"900":0}})");
    // A question asked again keeps its place and takes the new outcome.
    battle::setResult(results, "101", false, 0);
    EXPECT_EQ(battle::clearDataText({results[0]}, nullptr), R"({"clearData":{"101":false}})");

    EXPECT_EQ(battle::analysisDataText({3.1f, 4.0f}, {120, 480}, {35}, true, 2),
              R"({"answerTimes":[3.1,4.0],"attackDameges":[120,480],"receiveDameges":[35],"nodead_clear":true,"combo":2})");
    EXPECT_EQ(battle::analysisDataText({}, {}, {}, false, 0),
              R"({"answerTimes":[],"attackDameges":[],"receiveDameges":[],"nodead_clear":false,"combo":0})");
}
