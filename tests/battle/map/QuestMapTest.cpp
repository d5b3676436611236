#include "QuestMapFixture.h"

#include "app/TitleLayer.h"
#include "battle/BattleLayer.h"
#include "battle/MissionWindow.h"
#include "battle/PageBattle.h"
#include "battle/QuestMapLayout.h"
#include "battle/StoryBlock.h"
#include "battle/UnlockWindow.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"
#include "windows/MemberSelect.h"

#include <algorithm>

using namespace engine;

namespace {

template <class T>
T* descendant(Node* node)
{
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (Node* child : node->children())
        if (T* found = descendant<T>(child)) return found;
    return nullptr;
}

Node* runningScene() { return Director::shared().runningScene(); }

} // namespace

// A new player sees only the first area, 0 percent and his leader on it; the area leads
// through the missions and the party choice into its battle.
TEST_F(QuestMapTest, FirstAreaLeadsThroughMissionsAndPartyIntoTheBattle)
{
    start();
    ASSERT_NE(openPage(MainLayer::kPageStory), nullptr);
    ASSERT_TRUE(driver.tapFrame("story_Bras.png"));
    ASSERT_TRUE(playUntil([&] { return map() != nullptr; })) << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.6);
    PageBattle* page = map();
    EXPECT_EQ(page->mapId(), "Bras");
    EXPECT_TRUE(page->isShown("Bras_0001"));
    for (const char* hidden : {"Bras_0002", "Bras_0003", "Bras_0004", "Bras_0005", "Bras_0012"})
        EXPECT_FALSE(page->isShown(hidden)) << hidden;
    EXPECT_EQ(percentDigits(), "0");
    EXPECT_TRUE(driver.isTextVisible("Bras_0001"));
    ASSERT_NE(page->leader(), nullptr);
    EXPECT_EQ(page->leader()->position(), block("Bras_0001")->position());
    // The plane scrolls towards centring the leader's area, as far as its bounds let it.
    const Vec2 centre = block("Bras_0001")->convertToWorldSpace(
        {block("Bras_0001")->contentSize().width / 2, block("Bras_0001")->contentSize().height / 2});
    EXPECT_GT(centre.x, 100);
    EXPECT_LT(centre.x, 860);
    EXPECT_GT(centre.y, 100);
    EXPECT_LT(centre.y, 540);

    tapBlock("Bras_0001");
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
    ASSERT_TRUE(settles([&] { return descendant<MissionWindow>(page) != nullptr; })) << driver.describeScreen();
    EXPECT_EQ(GlobalConfig::sharedObject()->lastAreaId->getString("Bras"), "Bras_0001");
    EXPECT_EQ(GlobalConfig::sharedObject()->storyMapId, "Bras");
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("story_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return descendant<MemberSelect>(page) != nullptr; }, 5)) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { MemberSelect* s = descendant<MemberSelect>(page); return s && s->memberCount() > 0; }, 5))
        << driver.describeScreen();
    driver.advanceTime(0.6);
    MemberSelect* select = descendant<MemberSelect>(page);
    tapNode(select->memberRow(0));
    ASSERT_TRUE(settles([&] { return descendant<BattleLayer>(runningScene()) != nullptr; }, 10)) << driver.describeScreen();
    EXPECT_NE(GlobalConfig::sharedObject()->getExtraMember(), nullptr);

    // Won: back on the map, centred on the area just fought, with the next area linked to it.
    ASSERT_TRUE(winBattle()) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return map() != nullptr && !MainLayer::sharedObject()->isChanging(); }, 10))
        << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.6);
    page = map();
    EXPECT_EQ(page->chosenArea(), "Bras_0001");
    EXPECT_EQ(page->leader()->position(), block("Bras_0001")->position());
    // Centred on it, as far as the plane's bounds allow.
    const Vec2 centred = QuestMapLayout::centredOn(block("Bras_0001")->position(), Director::shared().winSize());
    const ScrollNode* plane = page->plane();
    EXPECT_EQ(page->plane()->position(), Vec2(std::clamp(centred.x, plane->lowerBound().x, plane->upperBound().x),
                                              std::clamp(centred.y, plane->lowerBound().y, plane->upperBound().y)));
    EXPECT_TRUE(page->isShown("Bras_0002"));
    EXPECT_TRUE(driver.isTextVisible("Bras_0002"));
    EXPECT_FALSE(page->isShown("Bras_0003"));
    EXPECT_EQ(page->lineSegments(), 3u);
    EXPECT_EQ(percentDigits(), "9"); // 1 of 11
    // The marks show what the server recorded of this battle's missions; a new player had none.
    GlobalConfig* config = GlobalConfig::sharedObject();
    std::vector<bool> marks;
    for (Node* child : block("Bras_0001")->children()) {
        if (child->displayedImageName() == "story_mission_on.png") marks.push_back(true);
        if (child->displayedImageName() == "story_mission_off.png") marks.push_back(false);
    }
    const std::vector<bool> recorded{config->clearFlg->has("Bras_0001_allcorrect_mission"),
                                     config->clearFlg->has("Bras_0001_turnlimit_mission"),
                                     config->clearFlg->has("Bras_0001_nodead_mission")};
    EXPECT_EQ(marks, recorded);
    EXPECT_NE(std::find(marks.begin(), marks.end(), true), marks.end());
}

// A player to whom the server offers nobody: after the party the battle starts without a
// support member.
TEST_F(QuestMapTest, NoOfferedMembersStartsTheBattleWithoutSupport)
{
    start(R"("noSupport": true)");
    GlobalConfig::sharedObject()->setExtraMember(nullptr);
    PageBattle* page = openMap("Bras");
    ASSERT_NE(page, nullptr);
    tapBlock("Bras_0001");
    ASSERT_TRUE(settles([&] { return descendant<MissionWindow>(page) != nullptr; })) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("story_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return descendant<MemberSelect>(page) != nullptr; }, 5)) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return descendant<BattleLayer>(runningScene()) != nullptr; }, 10)) << driver.describeScreen();
    EXPECT_FALSE(driver.isFrameVisible("party_friendtitle.png"));
    EXPECT_EQ(GlobalConfig::sharedObject()->getExtraMember(), nullptr);
    EXPECT_EQ(GlobalConfig::sharedObject()->partyIdx, static_cast<uint32_t>(GlobalConfig::sharedObject()->mainParty));
}

// Back on the map after the first area was won: the plane centres on it, the next area shows
// with its link (three segments, the rows differ) and the percentage counts it.
TEST_F(QuestMapTest, AClearedAreaOpensTheNextWithItsLink)
{
    start(R"("flags": ["Bras_Bras_0001_clear", "Bras_0001_allcorrect_mission"])");
    GlobalConfig::sharedObject()->lastAreaId->setString("Bras", "Bras_0001");
    PageBattle* page = openMap("Bras");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isShown("Bras_0002"));
    EXPECT_FALSE(page->isShown("Bras_0003"));
    EXPECT_EQ(page->lineSegments(), 3u);
    EXPECT_EQ(percentDigits(), "9"); // 1 of 11
    EXPECT_EQ(page->chosenArea(), "Bras_0001");
    // One mission mark on, two off on the first area.
    int on = 0, off = 0;
    for (Node* child : block("Bras_0001")->children()) {
        on += child->displayedImageName() == "story_mission_on.png";
        off += child->displayedImageName() == "story_mission_off.png";
    }
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 2);
}

// A story-only area: its "message", then the story; a battle area with a story plays the
// story first and the story scene takes it into the battle.
TEST_F(QuestMapTest, StoryAreasPlayTheirStory)
{
    start(R"("flags": ["Bras_Bras_0001_clear", "Bras_Bras_0002_clear"])");
    ASSERT_NE(openMap("Bras"), nullptr);
    tapBlock("Bras_0003");
    ASSERT_TRUE(showsText("城へ向かう道が開けた。")) << driver.describeScreen();
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    ASSERT_TRUE(settles([&] { return MainLayer::sharedObject() == nullptr || map() == nullptr; }, 5));
    ASSERT_TRUE(settles([&] { return runningScene() && runningScene()->kindName() != "TransitionFadeDown" &&
                                     descendant<PageBattle>(runningScene()) == nullptr; }, 5));
    EXPECT_TRUE(GlobalConfig::sharedObject()->clearFlg->has("Bras_Bras_0003_clear"));
    auto* chosen = dynamic_cast<StoryBlock*>(GlobalConfig::sharedObject()->storyBlock.get());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->eventId, "Bras_0003_story");
}

// A battle area with a story: after the party choice the story plays, its end starts the
// battle, and the won battle comes back to the map with the next area open.
TEST_F(QuestMapTest, ABattleAreaWithAStoryPlaysItThenItsBattle)
{
    start(R"("flags": ["Bras_Bras_0001_clear"])");
    PageBattle* page = openMap("Bras");
    ASSERT_NE(page, nullptr);
    tapBlock("Bras_0002");
    ASSERT_TRUE(settles([&] { return descendant<MissionWindow>(page) != nullptr; })) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("story_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return descendant<MemberSelect>(page) != nullptr; }, 5)) << driver.describeScreen();
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapFrame("GDT_ok.png")) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { MemberSelect* s = descendant<MemberSelect>(page); return s && s->memberCount() > 0; }, 5))
        << driver.describeScreen();
    driver.advanceTime(0.6);
    tapNode(descendant<MemberSelect>(page)->memberRow(0));
    // The story first: its first line, then taps (and the first choice) until the battle.
    ASSERT_TRUE(settles([&] { return driver.isTextVisible("ここが始まりの部屋だ。"); }, 20)) << driver.describeScreen();
    EXPECT_EQ(descendant<BattleLayer>(runningScene()), nullptr);
    for (int i = 0; i < 200 && !descendant<BattleLayer>(runningScene()); ++i) {
        waitIdle();
        if (driver.isTextVisible("行こう")) driver.tapText("行こう");
        else driver.tap({480, 200});
        driver.advanceTime(0.5);
    }
    ASSERT_NE(descendant<BattleLayer>(runningScene()), nullptr) << driver.describeScreen();
    ASSERT_TRUE(winBattle()) << driver.describeScreen();
    ASSERT_TRUE(settles([&] { return map() != nullptr && !MainLayer::sharedObject()->isChanging(); }, 10))
        << driver.describeScreen();
    waitIdle();
    EXPECT_EQ(map()->chosenArea(), "Bras_0002");
    EXPECT_TRUE(map()->isShown("Bras_0003"));
    EXPECT_EQ(percentDigits(), "18"); // 2 of 11
}

TEST_F(QuestMapTest, AStoryAreaWithoutMessagePlaysAtOnce)
{
    start();
    ASSERT_NE(openMap("rank_01"), nullptr);
    tapBlock("rank_01_0001");
    ASSERT_TRUE(settles([&] { return descendant<PageBattle>(runningScene()) == nullptr; }, 5)) << driver.describeScreen();
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_TRUE(GlobalConfig::sharedObject()->clearFlg->has("rank_01_rank_01_0001_clear"));
}

// The page shows the first tutorial that applies once it is in place: a player with rings
// gets the ring training.
TEST_F(QuestMapTest, ThePageShowsItsTutorialAndTheFirstBattleMapOne)
{
    start();
    GlobalConfig* config = GlobalConfig::sharedObject();
    for (const char* key : {"ringTraining", "firstBattleMap"}) config->tutorialFlg->remove(key);
    ASSERT_NE(openMap("Bras"), nullptr);
    EXPECT_TRUE(config->tutorialFlg->has("firstBattleMap"));
    EXPECT_TRUE(config->tutorialFlg->has("ringTraining"));
}

// A locked area: unmet conditions leave the button unusable; met ones unlock it for good.
TEST_F(QuestMapTest, LockedAreaUnlocksOnlyWhenItsConditionsHold)
{
    start(R"("flags": ["Bras_Bras_0003_clear"], "ring": 100)");
    ASSERT_NE(openMap("Bras"), nullptr);
    ASSERT_TRUE(block("Bras_0004")->isLocked());
    tapBlock("Bras_0004");
    UnlockWindow* window = descendant<UnlockWindow>(map());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->canUnlock());
    driver.advanceTime(0.5);
    tapNode(window->unlockButton());
    driver.advanceTime(0.5);
    EXPECT_TRUE(block("Bras_0004")->isLocked());
    EXPECT_FALSE(GlobalConfig::sharedObject()->clearFlg->has("Bras_0004_unlock"));

    ASSERT_TRUE(api("testQuestState", player, R"(, "ring": 3000)")["success"].IsTrue());
    playAs(player);
    ASSERT_NE(openMap("Bras"), nullptr);
    tapBlock("Bras_0004");
    window = descendant<UnlockWindow>(map());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->canUnlock());
    driver.advanceTime(0.5);
    tapNode(window->unlockButton());
    ASSERT_TRUE(settles([&] { return !block("Bras_0004")->isLocked(); }, 5)) << driver.describeScreen();
    EXPECT_EQ(SoundManager::sharedObject()->lastSE().empty(), false);
    EXPECT_TRUE(GlobalConfig::sharedObject()->clearFlg->has("Bras_0004_unlock"));
    ASSERT_NE(openPage(MainLayer::kPageHome), nullptr);
    ASSERT_NE(openMap("Bras"), nullptr);
    EXPECT_FALSE(block("Bras_0004")->isLocked());
}

// A touch that moves more than 5 points vertically scrolls and selects nothing.
TEST_F(QuestMapTest, ADragOfSixPointsSelectsNothing)
{
    start();
    struct Case {
        float dy;
        bool selects;
    };
    for (const Case c : {Case{6, false}, Case{-6, false}, Case{5, true}}) {
        SCOPED_TRACE(c.dy);
        PageBattle* page = openMap("Bras");
        ASSERT_NE(page, nullptr);
        StoryBlock* b = block("Bras_0001");
        const Vec2 at = b->convertToWorldSpace({b->contentSize().width / 2, b->contentSize().height / 2});
        driver.drag(at, at + Vec2{0, c.dy}, 0.2);
        driver.advanceTime(0.3);
        EXPECT_EQ(descendant<MissionWindow>(page) != nullptr, c.selects);
        ASSERT_NE(openPage(MainLayer::kPageHome), nullptr);
    }
}

// An event map opened through the driver's page command: the raid header counts the traps,
// a trap is set after the question, and the clock runs until the sign returns.
TEST_F(QuestMapTest, RaidMapSetsATrapAndRunsItsClock)
{
    start(R"("traps": 2)");
    auto opened = driver.runSource("page 700 target=raid_01\n");
    ASSERT_TRUE(opened.ok);
    ASSERT_TRUE(playUntil([&] { return map() != nullptr && !MainLayer::sharedObject()->isChanging(); }));
    waitIdle();
    driver.advanceTime(0.6);
    PageBattle* page = map();
    ASSERT_NE(page->trapIcon(), nullptr);
    EXPECT_EQ(digitsOf(page->trapIcon()->children().front(), "point_"), "2");
    EXPECT_TRUE(page->trapFreeSign()->isVisible());
    EXPECT_EQ(digitsOf(driver.findByFrame("GDT_eventpoint.png"), "point_"), "1250");
    tapNode(page->trapIcon());
    ASSERT_TRUE(showsText(PageBattle::kTrapQuestion)) << driver.describeScreen();
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("はい"));
    ASSERT_TRUE(settles([&] { return !page->trapFreeSign()->isVisible(); }, 5)) << driver.describeScreen();
    EXPECT_EQ(digitsOf(page->trapIcon()->children().front(), "point_"), "1");
    EXPECT_FALSE(page->trapClock()->children().empty());
    // Near the end of the cool-down the sign comes back with the next tick.
    GlobalConfig::sharedObject()->lastUseTrap = static_cast<int>(GlobalConfig::sharedObject()->now() - 1801);
    driver.advanceTime(1.1);
    EXPECT_TRUE(page->trapFreeSign()->isVisible());
    EXPECT_TRUE(page->trapClock()->children().empty());
}

TEST_F(QuestMapTest, RankingMapShowsPointsAndTheGlowingBossList)
{
    start();
    PageBattle* page = openMap("rank_01");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->trapIcon(), nullptr);
    EXPECT_EQ(digitsOf(driver.findByFrame("GDT_eventpoint.png"), "point_"), "4321");
    EXPECT_NE(page->childByTag(PageBattle::kGlowTag), nullptr);
    ASSERT_NE(page->bossListIcon(), nullptr);
    EXPECT_EQ(page->bossListIcon()->position().x, 480);
    tapNode(page->bossListIcon());
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
    EXPECT_EQ(map(), page);
}

// Once the boss lists exist, the icon opens the event's list, which knows the way back here.
TEST_F(QuestMapTest, TheBossListIconOpensTheListOfItsEvent)
{
    struct Case {
        const char* mapId;
        int page;
        const char* eventId;
    };
    start();
    registerProbes({PageBattle::kBossListPage, PageBattle::kTogetherBossPage});
    for (const Case c : {Case{"rank_01", PageBattle::kTogetherBossPage, "rank_01"}, Case{"raid_01", PageBattle::kBossListPage, ""}}) {
        SCOPED_TRACE(c.mapId);
        PageBattle* page = openMap(c.mapId);
        ASSERT_NE(page, nullptr);
        tapNode(page->bossListIcon());
        EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
        ASSERT_TRUE(settles([&] { return this->page() && !MainLayer::sharedObject()->isChanging(); })) << driver.describeScreen();
        ProbePage* list = this->page();
        EXPECT_EQ(list->number, c.page);
        ASSERT_NE(list->params.get(), nullptr);
        EXPECT_EQ(list->params->getInt("returnPage"), 700);
        EXPECT_EQ(list->params->getString("target"), c.mapId);
        EXPECT_EQ(list->params->getString("eventId"), c.eventId);
    }
}

// A missing map file asks for the download: the catalogue version is reset and saved first,
// so the title's download really fetches the files again.
TEST_F(QuestMapTest, AMissingMapFileAsksForTheDownloadOnce)
{
    start();
    GlobalConfig::sharedObject()->catalogVersion = 7;
    ErrorRestart::setTitleSceneMaker([] { return TitleLayer::scene(); });
    const auto mapFile = std::filesystem::path(FileUtils::shared().libraryPath()) / "GDT" / "story_Bras.dat";
    std::filesystem::remove(mapFile);
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("target", "Bras");
    MainLayer::sharedObject()->menuChange(MainLayer::kPageQuestMap, params.get());
    ASSERT_TRUE(showsText("更新されたデータがあります\n新しいデータをダウンロードをします", 5)) << driver.describeScreen();
    EXPECT_EQ(GlobalConfig::sharedObject()->catalogVersion, 0u);
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    // The real title: its start logs in and the download brings the file back.
    ASSERT_TRUE(settles([] { return descendant<TitleLayer>(runningScene()) && !Director::shared().isInTransition(); }, 5))
        << driver.describeScreen();
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapFrame("main_start.png")) << driver.describeScreen();
    ASSERT_TRUE(playUntil([] {
        MainLayer* layer = MainLayer::sharedObject();
        return layer && layer->getMenuContents() && layer->getMenuContents()->kindName() == "PageHome" && !layer->isChanging();
    }, 60)) << driver.describeScreen();
    waitIdle();
    // The login from the title brings the news first.
    if (showsText("お知らせ")) {
        ASSERT_TRUE(driver.tapFrame("GDT_select_back.png")) << driver.describeScreen();
    }
    ASSERT_TRUE(settles([] { return MainLayer::sharedObject() && Director::shared().runningScene() == MainLayer::sharedObject()->parent(); }, 5))
        << driver.describeScreen();
    EXPECT_TRUE(std::filesystem::exists(mapFile));
    EXPECT_GT(GlobalConfig::sharedObject()->catalogVersion, 0u);
    // The same way as before now opens the map.
    ASSERT_NE(openPage(MainLayer::kPageStory), nullptr);
    ASSERT_TRUE(driver.tapFrame("story_Bras.png"));
    ASSERT_TRUE(settles([&] { return map() != nullptr && !MainLayer::sharedObject()->isChanging(); }, 5)) << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.6);
    EXPECT_FALSE(GDTAlert::isDisplayed()) << driver.describeScreen();
    EXPECT_TRUE(map()->isShown("Bras_0001"));
    EXPECT_TRUE(driver.isTextVisible("Bras_0001"));
}

// Maps made to break the page: each opens without a crash and counts what it can.
TEST_F(QuestMapTest, HostileMapsOpenWithoutHarm)
{
    std::string thousand = "{";
    for (int i = 0; i < 1000; ++i) {
        thousand += (i ? ",\"t_" : "\"t_") + std::to_string(i) + R"(": {"areaId": "t_)" + std::to_string(i) +
                    R"(", "type": "battle", "x": )" + std::to_string(i % 40) + R"(, "y": )" + std::to_string(i / 40 - 12) +
                    R"(, "battle": true})";
    }
    thousand += "}";
    struct Case {
        const char* name;
        std::string text;
        size_t shown;
        int percent;
        bool reload;
    };
    const Case cases[] = {
        {"onlyevent", R"({"eventData": ["onlyevent", "x", "ranking", 1, 0, 5, 0, "", [], [], 0, 0, 0, -1]})", 0, 0, false},
        {"notjson", "{\"a\": [1, 2", 0, 0, true},
        {"array", "[1, 2, 3]", 0, 0, true},
        {"mistyped", R"({"a": 5, "b": {"areaId": 7, "type": "battle"}, "c": {"areaId": "c_1", "type": "battle", "x": "far",
            "y": null, "previousAreaId": "c_0", "mission": [7, ["turnlimit", "x"]], "lock": 3, "battle": "yes"},
            "d": {"areaId": "d_1", "type": "no_such_frame"}})", 1, 0, false},
        {"shortevent", R"({"eventData": ["shortevent", "x", "raid"], "s_1": {"areaId": "s_1", "type": "story"}})", 1, 0, false},
        {"loop", R"({"l_1": {"areaId": "l_1", "type": "battle", "previousAreaId": ["l_2"]},
                     "l_2": {"areaId": "l_2", "type": "battle", "previousAreaId": ["l_1"]}})", 0, 0, false},
        {"thousand", thousand, 1000, 0, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeMap(c.name, c.text);
        RefPtr<Dictionary> params(Dictionary::create());
        params->setString("target", c.name);
        MainLayer::sharedObject()->menuChange(MainLayer::kPageQuestMap, params.get());
        ASSERT_TRUE(settles([&] { return map() && map()->mapId() == c.name && !MainLayer::sharedObject()->isChanging(); }, 5))
            << driver.describeScreen();
        PageBattle* page = map();
        size_t shown = 0;
        for (const auto& [id, b] : page->areas()) shown += page->isShown(id);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(page->clearPercent(), c.percent);
        EXPECT_EQ(GDTAlert::isDisplayed(), c.reload);
        if (std::string(c.name) == "mistyped") {
            ASSERT_NE(block("c_1"), nullptr);
            EXPECT_EQ(block("c_1")->position(), QuestMapLayout::blockPosition(0, 0));
        }
        if (std::string(c.name) == "shortevent") {
            EXPECT_NE(page->trapIcon(), nullptr);
        }
        if (std::string(c.name) == "loop") {
            ASSERT_NE(page->leader(), nullptr);
            EXPECT_EQ(page->leader()->position(), Vec2(200, 0));
        }
        GDTAlert::close();
        ASSERT_NE(openPage(MainLayer::kPageHome), nullptr);
    }
    // Once one of the two is cleared, the other shows; the cleared one still waits for it.
    GlobalConfig::sharedObject()->clearFlg->setBool("loop_l_1_clear", true);
    ASSERT_NE(openMap("loop"), nullptr);
    EXPECT_TRUE(map()->isShown("l_2"));
    EXPECT_FALSE(map()->isShown("l_1"));
    EXPECT_EQ(map()->clearPercent(), 0);
}

// A reply for a page that has gone is dropped, and leaving stops the clock.
TEST_F(QuestMapTest, LeavingThePageStopsItsClockAndDropsItsReplies)
{
    start(R"("traps": 1)");
    RefPtr<PageBattle> page(openMap("raid_01"));
    ASSERT_NE(page.get(), nullptr);
    tapNode(page->trapIcon());
    ASSERT_TRUE(showsText(PageBattle::kTrapQuestion));
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("はい"));
    MainLayer::sharedObject()->menuChange(MainLayer::kPageHome);
    ASSERT_TRUE(settles([&] { return map() == nullptr && !MainLayer::sharedObject()->isChanging(); }, 5));
    waitIdle();
    driver.advanceTime(2);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_FALSE(page->isRunning());
}

// Replies the server should never send: an unlock naming no block of the map (or no text), a
// failure, a "message" that is not text. None crashes, and none unlocks what it did not name.
TEST_F(QuestMapTest, HostileRepliesChangeNothingTheyDoNotName)
{
    start(R"("flags": ["Bras_Bras_0003_clear"])");
    const char* unlocks[] = {R"({"success": true, "areaId": "Bras_9999"})", R"({"success": true, "areaId": 4})",
                             R"({"success": true})"};
    for (const char* canned : unlocks) {
        SCOPED_TRACE(canned);
        ASSERT_NE(openMap("Bras"), nullptr);
        ASSERT_TRUE(server->canned("unlockStory", canned));
        tapBlock("Bras_0004");
        UnlockWindow* window = descendant<UnlockWindow>(map());
        ASSERT_NE(window, nullptr);
        driver.advanceTime(0.5);
        tapNode(window->unlockButton());
        waitIdle();
        driver.advanceTime(0.5);
        EXPECT_TRUE(block("Bras_0004")->isLocked());
        EXPECT_FALSE(GDTAlert::isDisplayed());
        ASSERT_NE(openPage(MainLayer::kPageHome), nullptr);
    }
    // A refusal: the error, then the title.
    ASSERT_NE(openMap("Bras"), nullptr);
    ASSERT_TRUE(server->canned("unlockStory", R"({"success": false, "error": "だめです"})"));
    tapBlock("Bras_0004");
    driver.advanceTime(0.5);
    tapNode(descendant<UnlockWindow>(map())->unlockButton());
    ASSERT_TRUE(showsText("だめです")) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("エラー"));
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    EXPECT_TRUE(showsText(kTitleText, 5));
}

TEST_F(QuestMapTest, AMessageThatIsNoTextPlaysTheStoryAtOnce)
{
    start(R"("flags": ["Bras_Bras_0002_clear"])");
    ASSERT_NE(openMap("Bras"), nullptr);
    ASSERT_TRUE(server->canned("noBattleBlockRead", R"({"success": true, "message": 7})"));
    tapBlock("Bras_0003");
    ASSERT_TRUE(settles([&] { return descendant<PageBattle>(runningScene()) == nullptr; }, 5)) << driver.describeScreen();
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

// An area below the first row: it stands at a negative height, its link to the area before
// runs in three segments, and the plane reaches it when dragged.
TEST_F(QuestMapTest, AnAreaBelowTheFirstRowIsLinkedAndReachable)
{
    start(R"("flags": ["Bras_Bras_0001_clear", "Bras_Bras_0002_clear", "Bras_Bras_0003_clear",
                       "Bras_0004_unlock", "Bras_Bras_0004_clear", "Bras_Bras_0005_clear"])");
    PageBattle* page = openMap("Bras");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isShown("Bras_0006"));
    EXPECT_EQ(block("Bras_0006")->position(), Vec2(1200, -90));
    // 0002←0001, 0003←0002 (same row), 0004←0003, 0005←0004, 0012←0005, 0006←0005.
    EXPECT_EQ(page->lineSegments(), 3u + 1u + 3u + 3u + 3u + 3u);
    EXPECT_EQ(percentDigits(), "45"); // 5 of 11
    // Dragging up brings the low area into the window, dragging left the last column.
    for (int i = 0; i < 4; ++i) driver.drag({300, 100}, {100, 560}, 0.3);
    driver.advanceTime(1);
    const Vec2 low = block("Bras_0006")->convertToWorldSpace({0, 0});
    EXPECT_GE(low.y, 0) << driver.describeScreen();
    EXPECT_LE(low.y + block("Bras_0006")->contentSize().height, 640 + 1);
    EXPECT_GE(low.x, 0);
    EXPECT_LE(low.x + block("Bras_0006")->contentSize().width, 960 + 1);
}

// Areas outside the window are not seen; dragging the plane brings the far ones in and sends
// the first ones out.
TEST_F(QuestMapTest, OnlyTheAreasInTheWindowAreDrawn)
{
    start(R"("flags": ["Bras_Bras_0001_clear", "Bras_Bras_0002_clear", "Bras_Bras_0003_clear", "Bras_0004_unlock",
                       "Bras_Bras_0004_clear", "Bras_Bras_0005_clear", "Bras_Bras_0012_clear", "Bras_Bras_0024_clear",
                       "Bras_Bras_0026_clear", "Bras_Bras_0059_clear"])");
    GlobalConfig::sharedObject()->lastAreaId->setString("Bras", "Bras_0001");
    PageBattle* page = openMap("Bras");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isShown("Bras_0066"));
    EXPECT_TRUE(driver.isTextVisible("Bras_0001"));
    EXPECT_FALSE(driver.isTextVisible("Bras_0066"));
    for (int i = 0; i < 4; ++i) driver.drag({900, 320}, {100, 320}, 0.3);
    driver.advanceTime(1);
    EXPECT_TRUE(driver.isTextVisible("Bras_0066")) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("Bras_0001"));
}
