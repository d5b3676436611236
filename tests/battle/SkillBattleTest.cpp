#include "BattleFixture.h"

#include "battle/BattleStatus.h"
#include "battle/BoutWindow.h"
#include "engine/Director.h"
#include "records/Buff.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <functional>

using namespace engine;

namespace {

// Strong, harmless enemies: attack 1, striking every 99 turns; attributes 4 and 8.
const char* kGolem = R"([9101, "ゴーレム", 1, 99999, 99999, "en_goblin_001", 4, 99, "", [], "none", 0, 0, 0])";
const char* kGargoyle = R"([9102, "ガーゴイル", 1, 99999, 99999, "en_gargoyle_001", 8, 99, "", [], "none", 0, 0, 0])";
const char* kWeakSlime = R"([9001, "スライム", 20, 10, 10, "en_slime_001", 4, 2, "", [], "none", 0, 0, 0])";

// Questions of attribute 1 only, so that a change of attribute shows on the cards.
std::string plainQuestions(int firstId, int count = 5)
{
    std::string list = BattleTest::normalQuestions(firstId, count);
    for (size_t at = list.find("\"attribute\": 15"); at != std::string::npos; at = list.find("\"attribute\": 15", at))
        list.replace(at, 15, "\"attribute\": 1");
    return list;
}

int buffTurns(const Avator& fighter, int kind)
{
    for (auto& buff : fighter.buffs)
        if (buff->kind == kind) return buff->turns;
    return -99;
}

int battleBuff(BattleLayer* layer, int kind)
{
    for (auto& buff : layer->battleBuffs())
        if (buff->kind == kind) return buff->value;
    return 0;
}

} // namespace

class SkillBattleTest : public BattleTest {
protected:
    BattleLayer* start(const std::string& enemies, const std::string& questions, const std::string& extra = "")
    {
        std::string reply = battleReply("[[" + enemies + "]]", extra);
        const size_t at = reply.find("\"quizData\": ") + 12;
        reply.replace(at, reply.find(", \"hardQuiz\"") - at, questions);
        EXPECT_TRUE(server->canned("battleStart", reply));
        EXPECT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + plainQuestions(600, 8) + "}", 20));
        return startBattle("Bras_0001");
    }

    // Gives the member a skill with its points full.
    static void arm(Avator* member, const std::string& kind, int target, int value, int turns, int points = 2, int maximum = 2)
    {
        member->skillType = kind;
        member->skillTarget = target;
        member->skillValue = value;
        member->skillTurns = turns;
        member->skillPointMax = maximum;
        member->skillPoint = points;
        member->skillPointChange(0);
    }

    bool tapPlate(Avator* fighter)
    {
        Node* plate = fighter->statusPlate();
        if (!plate) return false;
        driver.tap(plate->convertToWorldSpace({60, 10}));
        return true;
    }

    // Opens the member's skill window from its plate and fires: the cut-in, then the skill,
    // then the cards again.
    bool fire(Avator* member)
    {
        if (!tapPlate(member) || battle()->state() != BattleLayer::kSkillWindow) {
            ADD_FAILURE() << "no skill window, state " << battle()->state();
            return false;
        }
        if (!play("tap-frame \"battle_skill_fire.png\"")) return false;
        if (battle()->state() != BattleLayer::kSkillRunning || !findKind(battle(), "SkillCutIn")) {
            ADD_FAILURE() << "no cut-in, state " << battle()->state();
            return false;
        }
        return waitForState(BattleLayer::kChoosing, 30);
    }
};

// Right answers fill the points, the plate glows, the window fires and the skill's use is
// reported; at 7 of 8 the fire button does nothing and closing goes back to the cards.
TEST_F(SkillBattleTest, PointsFillAndAFullSkillFires)
{
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": [], "resultRing": 1, "message": ["よくできました"]})"));
    BattleLayer* layer = start(kGolem, plainQuestions(100, 8));
    ASSERT_TRUE(layer);
    ASSERT_GE(layer->party().size(), 2u);
    Avator* member = layer->party()[0].get();
    Avator* other = layer->party()[1].get();
    arm(member, "attack", -2, 100000000, 1, 0, 3);
    arm(other, "heal", -2, 30, 1, 7, 8);
    // Attribute 1 questions: a member of that attribute gains two points a right answer.
    const int perAnswer = (member->effectiveAttribute & 1) ? 2 : 1;
    for (int answers = 0; member->skillPoint < 3; ++answers) {
        ASSERT_LT(answers, 3);
        ASSERT_TRUE(pickAndAnswer(true));
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
        EXPECT_EQ(member->skillPoint, std::min(3, (answers + 1) * perAnswer));
    }
    auto* plate = dynamic_cast<BattleStatus*>(member->statusPlate());
    ASSERT_TRUE(plate);
    ASSERT_TRUE(playUntil([&] { return plate->glowing(); }, 5));
    EXPECT_TRUE(driver.isFrameVisible("battle_skill_max.png"));

    // 7 of 8: the window shows the text; the fire button does nothing; closing goes back.
    other->skillPoint = 7;
    ASSERT_TRUE(tapPlate(other));
    EXPECT_EQ(layer->state(), BattleLayer::kSkillWindow);
    ASSERT_TRUE(play("expect-text \"味方全体の体力を30%回復\"\nexpect-frame \"battle_skill_disabled.png\""));
    ASSERT_TRUE(play("tap-frame \"battle_skill_disabled.png\""));
    EXPECT_EQ(layer->state(), BattleLayer::kSkillWindow);
    ASSERT_TRUE(play("tap-frame \"GDT_closebutton.png\""));
    EXPECT_EQ(layer->state(), BattleLayer::kChoosing);
    EXPECT_FALSE(driver.isFrameVisible("battle_skill_select.png"));
    EXPECT_EQ(layer->skillUses(), 0);

    // The full one fires: the strike ends the stage, and the report counts the skill.
    ASSERT_TRUE(tapPlate(member));
    ASSERT_TRUE(play("tap-frame \"battle_skill_fire.png\""));
    EXPECT_EQ(layer->skillUses(), 1);
    EXPECT_FALSE(layer->cardLayer()->isVisible());
    ASSERT_TRUE(play("wait-for-text 60 \"よくできました\""));
    EXPECT_EQ(member->skillPoint, 0);
    EXPECT_NE(layer->lastReport().find("\"use_sp_skill\": 1"), std::string::npos) << layer->lastReport();
}

// Every kind against the targets of its `skillTarget`, in one battle.
TEST_F(SkillBattleTest, EachKindReachesItsTargets)
{
    BattleLayer* layer = start(std::string(kGolem) + ", " + kGargoyle, plainQuestions(100, 8));
    ASSERT_TRUE(layer);
    ASSERT_GE(layer->party().size(), 3u) << "the sample party";
    Avator* user = layer->party()[0].get();
    Avator* second = layer->party()[1].get();
    Avator* fallen = layer->party()[2].get();
    // One member down: every skill passes it by.
    fallen->hpChange(-fallen->hp);
    fallen->dead = true;
    ASSERT_EQ(layer->enemies().size(), 2u);
    Avator* golem = layer->enemies()[0].get();
    Avator* gargoyle = layer->enemies()[1].get();

    struct Case {
        const char* kind;
        int target, value, turns;
        std::function<void()> before;
        std::function<void()> check;
    };
    const int userBits = user->effectiveAttribute;
    const Case cases[] = {
        {"heal", -2, 30, 1,
         [&] {
             for (Avator* m : {user, second}) m->hpChange(1 - m->hp);
         },
         [&] {
             for (Avator* m : {user, second}) EXPECT_EQ(m->hp, std::min(m->maxHp, 1 + m->maxHp * 30 / 100)) << m->name;
             EXPECT_EQ(fallen->hp, 0);
         }},
        {"regenerate", -1, 10, 3, {},
         [&] {
             EXPECT_EQ(buffTurns(*user, Buff::kRegenerate), 3);
             EXPECT_EQ(buffTurns(*second, Buff::kRegenerate), -99);
         }},
        // Laid with the turn of use counted: one turn means this turn's blows only.
        {"damegeUp", -2, 50, 1, {},
         [&] {
             EXPECT_EQ(buffTurns(*user, Buff::kDamageUp), 0);
             EXPECT_EQ(buffTurns(*second, Buff::kDamageUp), 0);
             EXPECT_EQ(buffTurns(*fallen, Buff::kDamageUp), -99);
         }},
        {"damegeDown", userBits, 20, 3, {},
         [&] {
             EXPECT_EQ(buffTurns(*user, Buff::kDamageDown), 2);
             EXPECT_EQ(buffTurns(*second, Buff::kDamageDown), (second->effectiveAttribute & userBits) ? 2 : -99);
         }},
        {"criticalUp", -2, 20, 2, {}, [&] { EXPECT_EQ(buffTurns(*second, Buff::kCriticalUp), 1); }},
        {"goad", -1, 50, 2, {},
         [&] {
             EXPECT_EQ(buffTurns(*user, Buff::kGoad), 2);
             EXPECT_EQ(buffTurns(*second, Buff::kGoad), -99);
         }},
        // A single poison lands on the enemy the player locked.
        {"poison", -1, 10, 3, [&] { ASSERT_TRUE(tapPlate(gargoyle)); EXPECT_EQ(layer->lockedTarget(), gargoyle->id); },
         [&] {
             EXPECT_EQ(buffTurns(*gargoyle, Buff::kPoison), 3);
             EXPECT_EQ(buffTurns(*golem, Buff::kPoison), -99);
         }},
        // Attribute bits 4: only the golem.
        {"attack", 4, 100, 1, [&] { golem->projectedHp = golem->hp; },
         [&] {
             EXPECT_LT(golem->hp, golem->maxHp);
             EXPECT_EQ(gargoyle->hp, gargoyle->maxHp);
         }},
        {"answer", -1, 2, 2, {}, [&] { EXPECT_EQ(battleBuff(layer, Buff::kAnswer), 2); }},
        {"attributeChange", -1, 2, 2, [&] { EXPECT_TRUE(driver.isFrameVisible("attribute_1.png")); },
         [&] {
             EXPECT_EQ(battleBuff(layer, Buff::kAttributeChange), 2);
             for (size_t i = 0; i < 4; ++i) EXPECT_EQ(layer->normalQuestions()[i]->attribute, 3);
             EXPECT_TRUE(driver.isFrameVisible("attribute_3.png"));
             EXPECT_FALSE(driver.isFrameVisible("attribute_1.png"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(layer->state(), BattleLayer::kChoosing);
        if (c.before) c.before();
        arm(user, c.kind, c.target, c.value, c.turns);
        ASSERT_TRUE(fire(user));
        EXPECT_EQ(user->skillPoint, 0);
        c.check();
    }
    EXPECT_EQ(layer->skillUses(), 10);

    // The next question: two buttons fewer, and members of the added attribute rise.
    ASSERT_TRUE(chooseCard(0));
    int buttons = 0;
    for (Node* button : layer->answerArea()->children())
        if (button->isVisible() && button->contentSize().width > 200) ++buttons;
    EXPECT_EQ(buttons, 2);
    ASSERT_TRUE(answer(false));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
    // The next turn start: the one-turn attack bonus is gone, the three-turn regeneration kept.
    EXPECT_EQ(buffTurns(*user, Buff::kDamageUp), -99);
    EXPECT_EQ(buffTurns(*user, Buff::kRegenerate), 2);
    EXPECT_EQ(buffTurns(*gargoyle, Buff::kPoison), 2);
}

// A goad on an enemy draws a single poison away from the locked one; "attributeChange" with
// only two questions left changes the two there are.
TEST_F(SkillBattleTest, PoisonPrefersTheGoadAndShortCardListsHold)
{
    std::string reply = battleReply("[[" + std::string(kGolem) + ", " + kGargoyle + "]]");
    const size_t at = reply.find("\"quizData\": ") + 12;
    reply.replace(at, reply.find(", \"hardQuiz\"") - at, plainQuestions(100, 2));
    ASSERT_TRUE(server->canned("battleStart", reply));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": []})", 9));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    Avator* user = layer->party()[0].get();
    Avator* golem = layer->enemies()[0].get();
    Avator* gargoyle = layer->enemies()[1].get();
    golem->buffs.push_back(Buff::create(Buff::kGoad, 50, 5));
    ASSERT_TRUE(tapPlate(gargoyle));
    arm(user, "poison", -1, 10, 3);
    ASSERT_TRUE(fire(user));
    EXPECT_EQ(buffTurns(*golem, Buff::kPoison), 3);
    EXPECT_EQ(buffTurns(*gargoyle, Buff::kPoison), -99);

    arm(user, "attributeChange", -1, 2, 2);
    ASSERT_TRUE(fire(user));
    ASSERT_EQ(layer->normalQuestions().size(), 2u);
    for (auto& q : layer->normalQuestions()) EXPECT_EQ(q->attribute, 3);
    EXPECT_TRUE(driver.isFrameVisible("attribute_3.png"));
}

// The bout: with the chance at 100 every right answer opens it; a left guess on 49/50/99 is
// right and wins a reward before the party strikes, and the report carries 900 as 0.
TEST_F(SkillBattleTest, BoutAfterARightAnswerWinsARewardAndIsReported)
{
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": [], "resultRing": 1, "message": ["勝負ありがとう"]})"));
    const std::string majority =
        R"(, "majority": [{"quizId": 900, "leftCount": 49, "rightCount": 50, "totalCount": 99, "question": "夏と冬、好きなのは？", "leftAnswer": "夏", "rightAnswer": "冬"}])";
    std::string reply = battleReply("[" + std::string("[") + kWeakSlime + "]]");
    reply.replace(reply.find(R"(, "majority": [])"), 16, majority);
    ASSERT_TRUE(server->canned("battleStart", reply));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    layer->setBoutChance(100);
    for (auto& m : layer->party()) m->hpChange(1 - m->hp);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(play("wait-for-text 10 \"夏と冬、好きなのは？\""));
    // Nobody strikes while the bout runs.
    EXPECT_EQ(layer->state(), BattleLayer::kBusy);
    auto* window = dynamic_cast<BoutWindow*>(findKind(layer, "BoutWindow"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(playUntil([&] { return window->phase() == BoutWindow::kWaiting; }, 10));
    ASSERT_TRUE(play("tap-text \"夏\""));
    ASSERT_TRUE(playUntil([&] { return window->phase() == BoutWindow::kShowing; }, 10));
    const BoutWindow::Answer won = window->answer();
    EXPECT_EQ(won.side, 0);
    ASSERT_GE(won.kind, 1);
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kKirakira);
    std::vector<int> hpBefore, spBefore;
    for (auto& m : layer->party()) {
        hpBefore.push_back(m->hp);
        spBefore.push_back(m->skillPoint);
    }
    ASSERT_TRUE(playUntil([&] { return layer->state() == BattleLayer::kPartyAttack || layer->state() == BattleLayer::kResult; }, 10));
    for (size_t i = 0; i < layer->party().size(); ++i) {
        Avator* m = layer->party()[i].get();
        if (won.kind == 1) EXPECT_EQ(buffTurns(*m, Buff::kDamageUp), 1);
        if (won.kind == 2) EXPECT_EQ(m->hp, std::min(m->maxHp, hpBefore[i] + m->maxHp * won.amount / 100));
        if (won.kind == 3) EXPECT_GE(m->skillPoint, std::min(m->skillPointMax, spBefore[i] + won.amount));
    }
    EXPECT_TRUE(layer->majorityQuestions().empty());
    ASSERT_TRUE(play("wait-for-text 60 \"勝負ありがとう\""));
    EXPECT_NE(layer->lastReport().find("\\\"900\\\":0"), std::string::npos) << layer->lastReport();
}

// No question held: one "requestMajority"; an empty answer skips the bout, and the party
// strikes as after any right answer. A failing request ends in the error dialog.
TEST_F(SkillBattleTest, EmptyOrFailingMajorityRequests)
{
    ASSERT_TRUE(server->canned("requestMajority", R"({"success": true, "majority": []})", 1));
    // A second request would get this and open a bout: there must not be one.
    ASSERT_TRUE(server->canned("requestMajority",
                               R"({"success": true, "majority": [{"quizId": 901, "question": "二度目の問い"}]})", 5));
    BattleLayer* layer = start(kGolem, plainQuestions(100, 8));
    ASSERT_TRUE(layer);
    layer->setBoutChance(100);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(playUntil([&] { return layer->state() == BattleLayer::kPartyAttack; }, 20)) << driver.describeScreen().substr(0, 300);
    EXPECT_FALSE(driver.isTextVisible("二度目の問い"));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
    // The next bout asks again and gets the held-back question; its objects may lack keys.
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(play("wait-idle\nwait-for-text 10 \"二度目の問い\""));
    ASSERT_TRUE(server->clearCanned());

    ASSERT_TRUE(server->canned("battleStart", battleReply("[[" + std::string(kGolem) + "]]")));
    layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    layer->setBoutChance(100);
    ASSERT_TRUE(chooseCard(0));
    ASSERT_TRUE(server->fault("500", 21, "/gdt"));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(play("wait-for-text 60 \"エラー\""));
    ASSERT_TRUE(play("tap-text \"ＯＫ\""));
    EXPECT_TRUE(playUntil([&] { return findKind(Director::shared().runningScene(), "TitleLayer") != nullptr; }, 30))
        << Director::shared().runningScene()->kindName() << " " << driver.describeScreen().substr(0, 300);
}
