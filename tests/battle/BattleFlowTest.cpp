#include "BattleFixture.h"

#include "engine/Director.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "engine/TouchDispatcher.h"

using namespace engine;

namespace {

const char* kWeakSlime = R"([9001, "スライム", 20, 10, 10, "en_slime_001", 4, 2, "", [], "none", 0, 0, 0])";
const char* kStrongGoblin = R"([9002, "ゴブリン", 99999, 99999, 99999, "en_goblin_001", 2, 1, "", [], "none", 0, 0, 0])";

std::string wave(std::initializer_list<const char*> enemies)
{
    std::string text = "[";
    for (const char* enemy : enemies) text += std::string(text.size() > 1 ? ", " : "") + enemy;
    return text + "]";
}

} // namespace

// A right answer: the mark, the party strikes, the enemy falls, the report goes out and the
// result dialogs lead home.
TEST_F(BattleTest, RightAnswerWinsTheStageAndReportsIt)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kWeakSlime}) + "]")));
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": [], "resultRing": 10, "message": ["リングを10個獲得しました"]})"));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->enemies().size(), 1u);
    EXPECT_FALSE(layer->party().empty());
    ASSERT_TRUE(chooseCard(0));
    QuizData* quiz = layer->currentQuestion();
    ASSERT_TRUE(quiz);
    ASSERT_TRUE(answer(true));
    EXPECT_TRUE(driver.isFrameVisible("battle_answer_ok.png"));
    if (!driver.waitForText("リングを10個獲得しました", 30)) {
        std::string s = "state " + std::to_string(layer->state()) + " enemies " + std::to_string(layer->enemies().size());
        for (auto& e : layer->enemies()) s += " e hp " + std::to_string(e->hp) + " st " + std::to_string(e->actionState);
        for (auto& e : layer->party()) s += " p hp " + std::to_string(e->hp) + " st " + std::to_string(e->actionState) + " m " + e->motionName + " sk " + std::to_string(e->skeleton()!=nullptr);
        FAIL() << s << " report " << layer->lastReport() << driver.describeScreen();
    }
    const std::string report = layer->lastReport();
    EXPECT_NE(report.find("\"status\": 9"), std::string::npos) << report;
    EXPECT_NE(report.find("\\\"" + std::to_string(quiz->quizId) + "\\\":true"), std::string::npos) << report;
    ASSERT_TRUE(play("tap-text \"ＯＫ\""));
    // The area's missions, with the ones this battle achieved marked.
    ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30)) << driver.describeScreen().substr(0, 400) << " battle " << (battle() != nullptr) << " state " << (battle() ? battle()->state() : -1);
}

// A wrong answer lets the enemies strike; a party that falls is asked to continue.
TEST_F(BattleTest, WrongAnswerLetsTheEnemyStrike)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kStrongGoblin}) + "]")));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(200) + "}", 5));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    const size_t members = layer->party().size();
    for (size_t turn = 0; turn < members; ++turn) {
        ASSERT_TRUE(chooseCard(0)) << "turn " << turn;
        ASSERT_TRUE(answer(false));
        EXPECT_TRUE(driver.isFrameVisible("battle_answer_ng.png"));
        if (turn + 1 < members) ASSERT_TRUE(waitForState(BattleLayer::kChoosing));
    }
    ASSERT_TRUE(driver.waitForText("コンテニューしますか", 30));
    EXPECT_FALSE(layer->receiveDameges().empty());
    EXPECT_EQ(layer->combo(), 0);
}
