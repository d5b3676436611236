#include "BattleFixture.h"

#include "app/BattleStart.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

// The shortest sample battle against the server's own commands: one right answer, the drop
// counts up, the server's messages, the area's missions, and the clear flag the server keeps.
TEST_F(BattleTest, VictoryIsGrantedByTheServer)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    const int ringsBefore = config->ring;
    BattleLayer* layer = startBattle("Pellunor_0001");
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->enemies().size(), 1u);
    ASSERT_TRUE(chooseCard(0));
    ASSERT_TRUE(answer(true));
    // The slime's five rings fly to the counter, then the report.
    ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed(); }, 60)) << driver.describeScreen();
    EXPECT_EQ(layer->dropsShown(), 5);
    EXPECT_EQ(layer->dropsTotal(), 5);
    EXPECT_NE(layer->lastReport().find("\"status\": 9"), std::string::npos);
    EXPECT_TRUE(config->clearFlg->has("Pellunor_Pellunor_0001_clear"));
    EXPECT_GT(config->ring, ringsBefore);
    // Every message of the reply in its own dialog, then the missions, then back.
    int messages = 0;
    for (int i = 0; i < 100 && !driver.isFrameVisible("story_ok.png"); ++i) {
        GDTAlert* dialog = GDTAlert::openDialog();
        if (dialog && dialog->window()->scaleX() == 1 && driver.isTextVisible("ＯＫ")) {
            ASSERT_TRUE(play("tap-text \"ＯＫ\""));
            ++messages;
        }
        driver.advanceTime(0.1);
    }
    EXPECT_GE(messages, 1);
    ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30));
}

// A party that falls: "いいえ" sends a lost report without missions.
TEST_F(BattleTest, DefeatReportsALostBattle)
{
    BattleLayer* layer = startBattle("Tarquel_0001");
    ASSERT_TRUE(layer);
    for (int turn = 0; turn < 10 && !driver.isTextVisible("コンテニューしますか"); ++turn) {
        if (!waitForState(BattleLayer::kChoosing, 30)) break;
        ASSERT_TRUE(chooseCard(0));
        ASSERT_TRUE(answer(false));
        playUntil([&] { return driver.isTextVisible("コンテニューしますか") || (battle() && battle()->state() == BattleLayer::kChoosing); }, 60);
    }
    ASSERT_TRUE(driver.isTextVisible("コンテニューしますか")) << driver.describeScreen();
    ASSERT_TRUE(play("tap-text \"いいえ\""));
    ASSERT_TRUE(playUntil([&] { return !layer->lastReport().empty(); }, 30));
    EXPECT_NE(layer->lastReport().find("\"status\": 1"), std::string::npos) << layer->lastReport();
    EXPECT_EQ(layer->lastReport().find("missionFlg"), std::string::npos) << layer->lastReport();
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30));
    EXPECT_FALSE(GlobalConfig::sharedObject()->clearFlg->has("Tarquel_Tarquel_0001_clear"));
}

// The three-wave sample battle with a support member, answered right every turn: the wave
// titles, the scrolling background between waves, the drops, the results, the friend offer.
TEST_F(BattleTest, ThreeWaveBattleWithSupportToTheFriendOffer)
{
    std::string failure;
    ASSERT_TRUE(BattleStart::start("Bras_0001", 0, 1002, failure)) << failure;
    ASSERT_TRUE(playUntil([&] { return battle() != nullptr; }, 10));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing));
    BattleLayer* layer = battle();
    ASSERT_EQ(layer->waveCount(), 3);
    ASSERT_FALSE(layer->party().empty());
    ASSERT_TRUE(GlobalConfig::sharedObject()->getExtraMember());
    EXPECT_EQ(layer->party().back().get(), GlobalConfig::sharedObject()->getExtraMember()->getAvator());
    bool sawSecondTitle = false, sawScroll = false;
    for (int turn = 0; turn < 60 && !GDTAlert::isDisplayed(); ++turn) {
        if (layer->state() == BattleLayer::kChoosing) {
            ASSERT_TRUE(chooseCard(0)) << "turn " << turn << " state " << layer->state() << " " << driver.describeScreen().substr(0, 300);
            ASSERT_TRUE(answer(true)) << "turn " << turn;
        }
        const int wave = layer->waveIndex();
        playUntil([&] {
            if (layer->waveIndex() == 1 && driver.isFrameVisible("battle_title_2.png") && driver.isFrameVisible("battle_title_3.png"))
                sawSecondTitle = true;
            if (layer->waveIndex() > 0 && layer->background()->position().x < -1) sawScroll = true;
            return layer->state() == BattleLayer::kChoosing || GDTAlert::isDisplayed() || layer->waveIndex() != wave;
        }, 60);
    }
    EXPECT_TRUE(sawSecondTitle);
    EXPECT_TRUE(sawScroll);
    ASSERT_TRUE(GDTAlert::isDisplayed()) << driver.describeScreen();
    EXPECT_TRUE(layer->enemies().empty()) << "the party fell";
    EXPECT_EQ(layer->dropsShown(), layer->dropsTotal());
    EXPECT_GT(layer->dropsTotal(), 0);
    for (int i = 0; i < 100 && !driver.isFrameVisible("story_ok.png"); ++i) {
        GDTAlert* dialog = GDTAlert::openDialog();
        if (dialog && dialog->window()->scaleX() == 1 && driver.isTextVisible("ＯＫ")) {
            ASSERT_TRUE(play("tap-text \"ＯＫ\""));
        }
        driver.advanceTime(0.1);
    }
    ASSERT_TRUE(play("tap-frame \"story_ok.png\""));
    ASSERT_TRUE(play("wait-for-text 5 \"フレンド申請しますか？\"\ntap-text \"はい\""));
    EXPECT_TRUE(playUntil([&] { return atHome(); }, 30)) << driver.describeScreen();
}

namespace {

// Wrong answers until the party has fallen and the continue question shows.
bool loseTheParty(BattleTest& test, engine::driver::Driver& driver, const std::function<bool(const std::function<bool()>&)>& until)
{
    for (int turn = 0; turn < 20 && !driver.isTextVisible("コンテニューしますか"); ++turn) {
        until([&] { return driver.isTextVisible("コンテニューしますか") || (test.current() && test.current()->state() == BattleLayer::kChoosing); });
        if (driver.isTextVisible("コンテニューしますか")) break;
        if (!test.pickAndAnswer(false)) return false;
    }
    return until([&] { return driver.isTextVisible("コンテニューしますか"); });
}

} // namespace

// Continue after a lost wave: with four keys the question only comes back; with five the
// server takes them, everyone stands up again and the same wave goes on.
TEST_F(BattleTest, ContinueNeedsFiveKeysAndRevivesTheParty)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<BattleLayer> layer(startBattle("Tarquel_0001"));
    ASSERT_TRUE(layer);
    auto until = [&](const std::function<bool()>& done) { return playUntil(done, 60); };
    ASSERT_TRUE(loseTheParty(*this, driver, until)) << driver.describeScreen();
    config->key = 4;
    ASSERT_TRUE(play("tap-text \"はい\""));
    ASSERT_TRUE(play("wait-for-text 5 \"（4個所持）\""));
    ASSERT_TRUE(server->canned("battleContinue", R"({"success": true, "key": 0})"));
    config->key = 5;
    ASSERT_TRUE(play("tap-text \"はい\""));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 30));
    EXPECT_EQ(config->key, 0);
    EXPECT_EQ(layer->waveIndex(), 0);
    for (auto& member : layer->party()) {
        EXPECT_FALSE(member->dead);
        EXPECT_EQ(member->hp, member->maxHp);
    }
    EXPECT_TRUE(layer->lastReport().empty());
}

// The server takes the five keys, then the connection drops before its answer arrives; the
// player's "再接続" resends that same continue, which the server answers without paying again.
TEST_F(BattleTest, AContinueResentAfterALostReplyPaysOnce)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<BattleLayer> layer(startBattle("Tarquel_0001"));
    ASSERT_TRUE(layer);
    auto until = [&](const std::function<bool()>& done) { return playUntil(done, 60); };
    ASSERT_TRUE(loseTheParty(*this, driver, until)) << driver.describeScreen();
    const int keys = config->key;
    ASSERT_GE(keys, 10);
    ASSERT_TRUE(play("wait-for-text 5 \"（" + std::to_string(keys) + "個所持）\""));
    ASSERT_TRUE(server->fault("truncate", 1, "/gdt"));
    ASSERT_TRUE(play("tap-text \"はい\"\nwait-for-text 60 \"再接続しますか？\""));
    EXPECT_EQ(config->key, keys) << "the lost answer changed nothing on the client";
    ASSERT_TRUE(play("tap-text \"再接続\""));
    ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 30)) << driver.describeScreen();
    EXPECT_EQ(config->key, keys - 5);
    for (auto& member : layer->party()) EXPECT_FALSE(member->dead);

    // Falling again asks again, with the keys the server really holds.
    ASSERT_TRUE(loseTheParty(*this, driver, until)) << driver.describeScreen();
    EXPECT_TRUE(play("wait-for-text 5 \"（" + std::to_string(keys - 5) + "個所持）\""));
}

// The scripted dragon acts by its script turn after turn (attacks, poison, its cut-in, heals,
// sounds, buffs) and the battle goes on through all of them.
TEST_F(BattleTest, ScriptedEnemyGoesThroughItsWholeRound)
{
    RefPtr<BattleLayer> layer(startBattle("Vessik_0001"));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->enemies().size(), 1u);
    ASSERT_TRUE(layer->enemies()[0]->scripted);
    bool cutIn = false;
    for (int turn = 0; turn < 13; ++turn) {
        ASSERT_TRUE(waitForState(BattleLayer::kChoosing, 60)) << "turn " << turn << " " << driver.describeScreen().substr(0, 300);
        ASSERT_TRUE(pickAndAnswer(false)) << "turn " << turn;
        playUntil([&] {
            cutIn = cutIn || driver.isFrameVisible("SP_skill.plist") || findKind(Director::shared().runningScene(), "SkillCutIn");
            return layer->state() == BattleLayer::kChoosing || GDTAlert::isDisplayed();
        }, 60);
        if (GDTAlert::isDisplayed()) break;
    }
    EXPECT_TRUE(cutIn);
    const std::vector<int>& seen = layer->scriptActions();
    for (int type : {999, 30, 1000, 100, 200, 0, 11, 1, 20, 10, 2, 40})
        EXPECT_NE(std::find(seen.begin(), seen.end(), type), seen.end()) << "type " << type;
}

// Areas whose data would have broken the battle: each ends in a dialog or plays normally,
// and never hangs.
TEST_F(BattleTest, HostileBattleDataGivesADialogOrANormalBattle)
{
    struct Case {
        const char* area;
        bool dialog;
    };
    const Case cases[] = {
        {"Test_zero_waves", true},     {"Test_short_enemy", false}, {"Test_six_enemies", false},
        {"Test_quiz_missing_keys", false}, {"Test_ret_mistyped", false}, {"Test_damege_text", false},
        {"Test_script_loop", false},   {"Test_script_alloc", false}, {"Test_script_error", false},
        {"Test_drop_million", false},  {"Test_attack_max", false},   {"Test_short_drops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        GDTAlert::close();
        std::string failure;
        ASSERT_TRUE(BattleStart::start(c.area, 0, 0, failure));
        ASSERT_TRUE(playUntil([&] { return battle() != nullptr; }, 10));
        ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed() || battle()->state() == BattleLayer::kChoosing; }, 60))
            << driver.describeScreen().substr(0, 300);
        EXPECT_EQ(GDTAlert::isDisplayed(), c.dialog);
        if (c.dialog) {
            EXPECT_TRUE(driver.isTextVisible("エラー"));
            continue;
        }
        EXPECT_LE(battle()->enemies().size(), BattleLayer::kMaxSide);
        // Two turns, one right and one wrong: the battle comes back to its cards or ends.
        for (bool right : {true, false}) {
            if (!battle() || battle()->state() != BattleLayer::kChoosing) break;
            ASSERT_TRUE(pickAndAnswer(right));
            ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed() || !battle() || battle()->state() == BattleLayer::kChoosing; }, 60))
                << driver.describeScreen().substr(0, 300);
        }
    }
}

// A report answered 21 times with HTTP 500: the player is asked, and "再接続" sends the very
// same report, which the server grants once.
TEST_F(BattleTest, StageEndRetrySendsTheSameReport)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<BattleLayer> layer(startBattle("Pellunor_0001"));
    ASSERT_TRUE(layer);
    const int ringsBefore = config->ring;
    ASSERT_TRUE(server->fault("500", 21, "/gdt"));
    ASSERT_TRUE(chooseCard(0));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(play("wait-for-text 60 \"再接続しますか？\""));
    const std::string first = layer->lastReport();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(play("tap-text \"再接続\""));
    ASSERT_TRUE(playUntil([&] { return layer->state() == BattleLayer::kResult; }, 60)) << driver.describeScreen().substr(0, 300);
    EXPECT_EQ(layer->lastReport(), first);
    EXPECT_TRUE(config->clearFlg->has("Pellunor_Pellunor_0001_clear"));
    EXPECT_EQ(config->ring, ringsBefore + 55);
}
