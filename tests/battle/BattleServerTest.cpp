#include "BattleFixture.h"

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
