#include "BattleFixture.h"

#include "engine/Director.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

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
    // The report's reply takes real time, which a loaded machine stretches.
    if (!playUntil([&] { return driver.isTextVisible("リングを10個獲得しました"); }, 60)) {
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
        if (turn + 1 < members) {
            ASSERT_TRUE(waitForState(BattleLayer::kChoosing));
        }
    }
    ASSERT_TRUE(driver.waitForText("コンテニューしますか", 30));
    EXPECT_FALSE(layer->receiveDameges().empty());
    EXPECT_EQ(layer->combo(), 0);
}

// "multi" and "sort" questions, right and wrong, and the refusals and retries on the way.
TEST_F(BattleTest, MultiAndSortAnswers)
{
    const std::string questions = normalQuestions(300, 3, "multi");
    const std::string sorts = normalQuestions(400, 3, "sort");
    // Two lists of three in one: the card order is the list order.
    std::string mixed = questions.substr(0, questions.size() - 1) + ", " + sorts.substr(1);
    std::string reply = battleReply("[" + wave({kStrongGoblin}) + "]");
    const size_t at = reply.find("\"quizData\": ") + 12;
    const size_t end = reply.find(", \"hardQuiz\"");
    reply.replace(at, end - at, mixed);
    ASSERT_TRUE(server->canned("battleStart", reply));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(500) + "}", 5));
    // The goblin waits long enough for every answer here.
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);

    struct Case {
        size_t card;
        bool right;
    };
    // Card 0 is a multi question, card 3 a sort question (ids 300.. and 400..).
    for (Case c : {Case{0, true}, Case{3, false}}) {
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing));
        ASSERT_TRUE(chooseCard(c.card));
        QuizData* quiz = layer->currentQuestion();
        ASSERT_TRUE(quiz);
        if (quiz->type == "sort") {
            // Three taps and OK: refused, the clock goes on.
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(tapAnswer(quiz->answers[static_cast<size_t>(i)]));
            ASSERT_TRUE(play("tap-frame \"question_ok.png\""));
            EXPECT_EQ(layer->state(), BattleLayer::kAnswering);
            // A tapped button counts once; retry empties the order.
            ASSERT_TRUE(play("tap-frame \"question_retry.png\""));
        } else {
            // A wrong choice toggled on and off again changes nothing.
            ASSERT_TRUE(tapAnswer(quiz->wrongAnswers[0]));
            ASSERT_TRUE(tapAnswer(quiz->wrongAnswers[0]));
        }
        const size_t before = layer->results().size();
        ASSERT_TRUE(answer(c.right));
        ASSERT_EQ(layer->results().size(), before + 1);
        EXPECT_EQ(layer->results().back().value != 0, c.right) << quiz->type;
        EXPECT_TRUE(driver.isFrameVisible(c.right ? "battle_answer_ok.png" : "battle_answer_ng.png"));
    }
}

// A question left unanswered: the clock runs out once and that is one wrong answer.
TEST_F(BattleTest, TimeoutIsOneWrongAnswer)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kStrongGoblin}) + "]")));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    ASSERT_TRUE(chooseCard(0));
    driver.advanceTime(14.9);
    EXPECT_EQ(layer->state(), BattleLayer::kAnswering);
    EXPECT_GT(layer->timeLeft(), 0);
    driver.advanceTime(0.3);
    EXPECT_EQ(layer->timeLeft(), 0);
    ASSERT_EQ(layer->results().size(), 1u);
    EXPECT_EQ(layer->results()[0].value, 0);
    ASSERT_EQ(layer->answerTimes().size(), 1u);
    EXPECT_NEAR(layer->answerTimes()[0], 15.0f, 0.05f);
    EXPECT_TRUE(driver.isFrameVisible("battle_answer_ng.png"));
}

// The menu stops the clock; the speed buttons change and save the battle speed; retiring
// goes home without a report.
TEST_F(BattleTest, MenuPausesSetsSpeedAndRetires)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kStrongGoblin}) + "]")));
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<BattleLayer> layer(startBattle("Bras_0001"));
    ASSERT_TRUE(layer);
    ASSERT_TRUE(chooseCard(0));
    driver.advanceTime(1);
    ASSERT_TRUE(play("tap 40 600"));
    const float left = layer->timeLeft();
    driver.advanceTime(3);
    EXPECT_EQ(layer->timeLeft(), left);
    ASSERT_TRUE(play("tap-frame \"battle_menu_normalspeed.png\""));
    EXPECT_EQ(config->battleSpeed, 1.0f);
    EXPECT_NE(config->configText().find("\"battleSpeed\": 1"), std::string::npos);
    ASSERT_TRUE(play("tap-frame \"battle_menu_fastspeed.png\""));
    EXPECT_EQ(config->battleSpeed, 0.5f);
    // Back: the clock runs again.
    ASSERT_TRUE(play("tap-frame \"battle_menu_back.png\""));
    driver.advanceTime(1);
    EXPECT_LT(layer->timeLeft(), left);
    ASSERT_TRUE(play("tap 40 600\ntap-frame \"battle_menu_retire.png\"\ntap-text \"はい\""));
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30));
    EXPECT_TRUE(layer->lastReport().empty());
}

// Replies that would have broken the start: each ends in the error dialog.
TEST_F(BattleTest, BrokenStartRepliesEndInTheErrorDialog)
{
    struct Case {
        const char* reply;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"success": true, "battleId": 1, "quizData": []})", "エラー"},
        {R"({"success": true, "battleDat": {"enemies": [[]]}, "quizData": []})", "エラー"},
        {R"({"success": false, "error": "このエリアには入れません。"})", "このエリアには入れません。"},
        {R"({"success": true, "battleId": 1, "battleDat": {"bgImage": "x.jpg", "enemies": []}})", "エラー"},
        {R"({"success": true, "battleId": "1", "battleDat": {"enemies": [[]]}})", "エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        GDTAlert::close();
        ASSERT_TRUE(server->canned("battleStart", c.reply));
        startBattle("Bras_0001", 0, false);
        ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed(); }, 20));
        ASSERT_TRUE(play(std::string("expect-text \"") + c.shown + "\""));
        EXPECT_EQ(battle()->state(), BattleLayer::kBusy);
    }
}

// A server that stops handing out questions: three refills, then the battle plays with what
// it holds (missing cards hidden), and with nothing left it ends in the error dialog.
TEST_F(BattleTest, QuestionRefillIsBounded)
{
    std::string reply = battleReply("[" + wave({kStrongGoblin}) + "]");
    const size_t at = reply.find("\"quizData\": ") + 12;
    const size_t end = reply.find(", \"hardQuiz\"");
    reply.replace(at, end - at, normalQuestions(700, 2));
    ASSERT_TRUE(server->canned("battleStart", reply));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": []})", 9));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    int visible = 0;
    for (Node* card : layer->cardLayer()->children()) visible += card->isVisible();
    EXPECT_EQ(visible, 2);
    // A touch where a hidden card would be does nothing.
    Node* hidden = layer->cardLayer()->children().at(3);
    driver.tap(hidden->convertToWorldSpace({hidden->contentSize().width / 2, hidden->contentSize().height / 2}));
    EXPECT_EQ(layer->state(), BattleLayer::kChoosing);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(play("wait-for-text 60 \"問題を読み込めませんでした。\""));
}

// A report whose reply has no quest list still goes on to the results.
TEST_F(BattleTest, StageEndWithoutQuestListGoesOn)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kWeakSlime}) + "]")));
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "resultRing": 1, "message": ["おつかれさまでした"]})"));
    BattleLayer* layer = startBattle("Pellunor_0001");
    ASSERT_TRUE(layer);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(play("wait-for-text 60 \"おつかれさまでした\""));
}

// Buffs a script lays for 0, 1 and 3 turns: the first two are gone at the next turn start,
// the third counts down to nothing; a poison of 90 % leaves its bearer standing.
TEST_F(BattleTest, ScriptedBuffsCountDownAndPoisonNeverKills)
{
    const std::string script =
        "function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, self) "
        "if turn == 1 then "
        "  if self.pos == 32 then ret = {type = 1, target = 1, point = 10, turn = 0} "
        "  elseif self.pos == 64 then ret = {type = 1, target = 2, point = 10, turn = 1} "
        "  else ret = {type = 1, target = 4, point = 10, turn = 3} end "
        "elseif turn == 2 and self.pos == 32 then ret = {type = 30, target = 1, point = 90, turn = 5} "
        "else ret = {type = 0} end end";
    std::string enemies;
    for (int i = 0; i < 3; ++i)
        enemies += std::string(i ? ", " : "") + "[" + std::to_string(9101 + i) +
                   R"(, "ドラゴン", 1, 99999, 99999, "en_dragon_001", 1, 9, ")" + script + R"(", [], "none", 0, 0, 0])";
    ASSERT_TRUE(server->canned("battleStart", battleReply("[[" + enemies + "]]")));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(800) + "}", 5));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    ASSERT_GE(layer->party().size(), 3u);
    auto buffTurns = [&](size_t member) {
        for (auto& buff : layer->party()[member]->buffs)
            if (buff->kind == Buff::kDamageUp) return buff->turns;
        return 0;
    };
    struct Expect {
        int slot0, slot1, slot2;
    };
    // Turn starts 2, 3 and 4.
    for (Expect e : {Expect{0, 0, 2}, Expect{0, 0, 1}, Expect{0, 0, 0}}) {
        ASSERT_TRUE(pickAndAnswer(false));
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
        EXPECT_EQ(buffTurns(0), e.slot0);
        EXPECT_EQ(buffTurns(1), e.slot1);
        EXPECT_EQ(buffTurns(2), e.slot2);
    }
    // The poison laid on turn 2 has struck twice by now: 90 % of the maximum each time, yet
    // the leader still stands.
    EXPECT_EQ(layer->party()[0]->hp, 1);
    EXPECT_FALSE(layer->party()[0]->dead);
}

// A report that reveals an encounter: the encounter plays, then the battle goes back.
TEST_F(BattleTest, EncounterAfterTheResultsEndsOnTheMainScene)
{
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({kWeakSlime}) + "]")));
    ASSERT_TRUE(server->canned("stageEnd", R"({"success": true, "questComplete": [], "resultRing": 1, "message": [], "eventBoss": "none"})"));
    RefPtr<BattleLayer> layer(startBattle("Pellunor_0001"));
    ASSERT_TRUE(layer);
    ASSERT_TRUE(pickAndAnswer(true));
    ASSERT_TRUE(playUntil([&] { return driver.isFrameVisible("story_ok.png") || driver.isFrameVisible("battle_boss_encount.png"); }, 60));
    if (driver.isFrameVisible("story_ok.png")) {
        ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    }
    ASSERT_TRUE(playUntil([&] { return findKind(Director::shared().runningScene(), "BattleLayer") && layer->topLayer()->children().size() >= 2; }, 30));
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30));
}

// A plain enemy with an interval of 3 strikes at the third turn start after the wave began
// and every third one after; its plate counts down with it.
TEST_F(BattleTest, PlainEnemyStrikesEveryThirdTurn)
{
    const char* mob = R"([9003, "ガーゴイル", 1, 99999, 99999, "en_gargoyle_001", 8, 3, "", [], "none", 0, 0, 0])";
    ASSERT_TRUE(server->canned("battleStart", battleReply("[" + wave({mob}) + "]")));
    ASSERT_TRUE(server->canned("requestQuizData", R"({"success": true, "quizData": )" + normalQuestions(900) + "}", 5));
    BattleLayer* layer = startBattle("Bras_0001");
    ASSERT_TRUE(layer);
    struct Turn {
        int counter;       // at the question cards
        size_t strikes;    // enemy blows so far, after this turn's wrong answer
    };
    const Turn turns[] = {{2, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 1}, {0, 2}};
    for (const Turn& t : turns) {
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
        EXPECT_EQ(layer->enemies().at(0)->turnCounter, t.counter) << "turn " << layer->turnCount();
        ASSERT_TRUE(pickAndAnswer(false));
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60));
        EXPECT_EQ(layer->receiveDameges().size(), t.strikes) << "turn " << layer->turnCount();
    }
}
