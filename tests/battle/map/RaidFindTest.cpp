// The raid map's battle against a server whose draws repeat: winning it may wake the raid
// boss, which the battle announces and the raid list then holds.
#include "QuestMapFixture.h"

#include "battle/BattleLayer.h"
#include "battle/BossDat.h"
#include "battle/BossListWindow.h"
#include "battle/PageBattle.h"
#include "battle/PageBossList.h"
#include "engine/Director.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "main/MainLayer.h"
#include "windows/MemberSelect.h"

#include <string>

using namespace engine;

namespace {

class RaidFindTest : public QuestMapTest {
protected:
    void SetUp() override
    {
        serverSeed = "22";
        QuestMapTest::SetUp();
    }
};

// Each round wins the raid stage; a round that finds the boss shows the encounter picture on
// the way out of the battle, and the list opened from the map's boss icon then holds his own
// living boss at full hit points with about three hours left, whose plate leads to the party
// choice. A round that finds nothing leaves the list as it was.
TEST_F(RaidFindTest, WinningTheRaidStageMayFindTheBossShownInTheRaidList)
{
    start();
    ASSERT_TRUE(api("testBossState", player, R"(, "noSamples": true)")["success"].IsTrue());
    size_t bosses = 0;
    bool found = false;
    for (int round = 0; round < 6 && !found; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // As a player starts it: the stage on the event map, its window, the party choice.
        PageBattle* map = openMap("raid_01");
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->isShown("raid_01_0003")) << "open from the start";
        tapBlock("raid_01_0003");
        ASSERT_TRUE(driver.runSource("tap-frame \"story_ok.png\"\ntap-frame \"GDT_ok.png\"\n").ok) << driver.describeScreen();
        ASSERT_TRUE(settles([&] { MemberSelect* s = descendant<MemberSelect>(map); return s && s->memberCount() > 0; }, 5))
            << driver.describeScreen();
        driver.advanceTime(0.6);
        tapNode(descendant<MemberSelect>(map)->memberRow(0));
        ASSERT_TRUE(settles([&] { return descendant<BattleLayer>(Director::shared().runningScene()) != nullptr; }, 10))
            << driver.describeScreen();
        bool encounter = false;
        ASSERT_TRUE(winBattle([&] { encounter = encounter || driver.isFrameVisible("battle_boss_encount.png"); }))
            << driver.describeScreen();

        PageBattle* page = openMap("raid_01");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->bossListIcon(), nullptr);
        tapNode(page->bossListIcon());
        PageBossList* list = nullptr;
        ASSERT_TRUE(settles([&] {
            list = descendant<PageBossList>(Director::shared().runningScene());
            return list && list->ready() && !MainLayer::sharedObject()->isChanging();
        }, 10)) << driver.describeScreen();
        driver.advanceTime(0.5);
        if (!encounter) {
            EXPECT_EQ(list->bosses().size(), bosses) << "no encounter, no new boss";
            continue;
        }
        found = true;
        ASSERT_EQ(list->bosses().size(), bosses + 1) << driver.describeScreen();
        const BossDat& boss = *list->bosses().back();
        EXPECT_EQ(boss.type, "raid");
        EXPECT_EQ(boss.eventKey, "raid_01");
        EXPECT_EQ(boss.ownSlot, 0);
        Node* plate = list->plate(list->bosses().size() - 1);
        ASSERT_NE(plate, nullptr);
        auto* gauge = descendant<ProgressTimer>(plate);
        ASSERT_NE(gauge, nullptr);
        EXPECT_FLOAT_EQ(gauge->percentage(), 100);
        const std::string timer = digitsOf(plate->childByTag(BossListWindow::kTimerTag), "boss_num_");
        // Three hours from its waking, a few seconds of which may have passed.
        EXPECT_TRUE(timer == "03c00c00" || timer.rfind("02c59c5", 0) == 0) << timer;
        // It is his to fight: the plate leads to the party choice.
        tapNode(plate);
        EXPECT_TRUE(settles([&] { return descendant<MemberSelect>(list) != nullptr; }, 5)) << driver.describeScreen();
    }
    EXPECT_TRUE(found) << "six wins at even odds, on a seed that finds";
}

} // namespace
