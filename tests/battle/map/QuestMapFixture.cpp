/*
 * Drives the quest map for tests, from a fresh account through the map page to the end of a
 * battle. SetUp installs the pages and routes, fixes the random sequence and copies the sample
 * maps into the library folder; start then logs a player in, and openMap switches the main layer
 * to one map. The lookups go through map() again at each call, so they follow the page now
 * showing. winBattle plays by looking at the screen and tapping what it finds, until the main
 * scene is back.
 */
#include "QuestMapFixture.h"

#include "app/BattleStart.h"
#include "app/PageCommand.h"
#include "battle/BattleLayer.h"
#include "battle/BattlePages.h"
#include "battle/PageBattle.h"
#include "battle/StoryBlock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "main/WindowPresenters.h"
#include "records/QuizData.h"
#include "state/GlobalConfig.h"
#include "script/StoryRoutes.h"
#include "tests/support/SampleContent.h"
#include "widgets/ScrollNode.h"

#include <filesystem>
#include <fstream>
#include <random>

using namespace engine;

void QuestMapTest::SetUp()
{
    AccountTest::SetUp();
    for (auto& [number, maker] : battlePages()) PageRegistry::registerPage(number, maker);
    installAreaMissionsReader();
    StoryRoutes::install();
    BattleStart::install();
    PageCommand::install();
    installWindowPresenters(*GlobalConfig::sharedObject());
    // Battles started here run on the same chances every time.
    static std::mt19937 chances;
    // The generator is static because the source below is called after SetUp has returned.
    // Reseeding it here gives each test the same sequence, whichever tests ran before.
    chances.seed(1234);
    setRandom32Source([] { return static_cast<uint32_t>(chances()); });
    // The maps as the download leaves them.
    const std::filesystem::path set = std::filesystem::path(FileUtils::shared().libraryPath()) / "GDT";
    std::filesystem::create_directories(set);
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sampleContentDir() / "serve" / "GDT")) {
        const std::string name = entry.path().filename().string();
        // Takes "story_12.dat" but not "story_12.png" or "area_12.dat".
        if (name.rfind("story_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".dat")
            std::filesystem::copy_file(entry.path(), set / name, std::filesystem::copy_options::overwrite_existing);
    }
}

void QuestMapTest::TearDown()
{
    AccountTest::TearDown();
    // Replaces the seeded source, so that later tests don't go on drawing from its sequence.
    setRandom32Source({});
}

// `stateJson` holds bare fields without a leading comma, as that is added here. The state is set
// before the login. A failed assertion leaves only this method, with nobody logged in.
void QuestMapTest::start(const std::string& stateJson)
{
    player = newPlayer("マップ");
    if (!stateJson.empty()) {
        auto reply = api("testQuestState", player, ", " + stateJson);
        ASSERT_TRUE(reply["success"].IsTrue());
    }
    playAs(player);
    // Tutorial windows take every touch; the tests that look at them say so.
    for (const char* seen : {"storySelect", "firstStory", "ringTraining", "toWeapon", "firstBattleMap", "mission",
                             "battleParty", "battleHelp", "eventraid_trap", "storyLock", "policyAccept", "firstBattle", "skillMax"})
        GlobalConfig::sharedObject()->tutorialFlg->setBool(seen, true);
}

// Returns null without a main layer. A page change that doesn't finish fails the test but doesn't
// stop it, so callers still have to check the result.
PageBattle* QuestMapTest::openMap(const std::string& mapId)
{
    MainLayer* layer = MainLayer::sharedObject();
    if (!layer) return nullptr;
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("target", mapId);
    layer->menuChange(MainLayer::kPageQuestMap, params.get());
    EXPECT_TRUE(playUntil([&] { return map() && !layer->isChanging(); })) << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.6);
    return map();
}

PageBattle* QuestMapTest::map() const
{
    MainLayer* layer = MainLayer::sharedObject();
    return layer ? dynamic_cast<PageBattle*>(layer->getMenuContents()) : nullptr;
}

// The block belongs to the map's area table; the pointer returned doesn't keep it alive.
StoryBlock* QuestMapTest::block(const std::string& areaId) const
{
    if (!map()) return nullptr;
    auto it = map()->areas().find(areaId);
    return it == map()->areas().end() ? nullptr : it->second.get();
}

void QuestMapTest::tapBlock(const std::string& areaId)
{
    StoryBlock* b = block(areaId);
    ASSERT_NE(b, nullptr) << areaId;
    tapNode(b);
}

// Replaces the whole file. A sample map overwritten this way is restored by the copy in the next
// SetUp.
void QuestMapTest::writeMap(const std::string& mapId, const std::string& text)
{
    std::ofstream(std::filesystem::path(FileUtils::shared().libraryPath()) / "GDT" / ("story_" + mapId + ".dat"),
                  std::ios::binary)
        << text;
}

std::string QuestMapTest::percentDigits() const
{
    Node* base = driver.findByFrame("story_clearbase.png");
    return base ? digitsOf(base, "story_clear_") : "";
}

namespace {

// Looks only at direct children of the running scene.
BattleLayer* runningBattle()
{
    Scene* running = Director::shared().runningScene();
    if (!running) return nullptr;
    for (Node* child : running->children())
        if (auto* battle = dynamic_cast<BattleLayer*>(child)) return battle;
    return nullptr;
}

} // namespace

// Call it once the battle is running: with the main scene idle it returns true at once. `eachStep`
// runs before that check, so it also sees the final screen. False means 400 steps were not enough.
bool QuestMapTest::winBattle(const std::function<void()>& eachStep)
{
    // Bounded: a three-wave battle takes a few dozen answers and dialogs.
    for (int step = 0; step < 400; ++step) {
        waitIdle();
        if (eachStep) eachStep();
        BattleLayer* battle = runningBattle();
        MainLayer* main = MainLayer::sharedObject();
        if (!battle && main && main->getMenuContents() && !main->isChanging() && Director::shared().runningScene() == main->parent())
            return true;
        if (battle && battle->state() == BattleLayer::kChoosing && battle->cardLayer() && !battle->cardLayer()->children().empty()) {
            // The bouts some sample members bring are the battle tests' subject, not the map's.
            battle->setBoutChance(0);
            Node* card = battle->cardLayer()->children().front();
            driver.tap(card->convertToWorldSpace({card->contentSize().width / 2, card->contentSize().height / 2}));
            // If no question comes, the next pass looks the battle up afresh.
            if (!settles([&] { return battle->state() == BattleLayer::kAnswering && battle->currentQuestion(); }, 5)) continue;
            QuizData* quiz = battle->currentQuestion();
            if (quiz->answers.empty()) continue;
            // Multi and sort questions: every right answer in order, then the confirmation.
            const bool confirm = quiz->type == "multi" || quiz->type == "sort";
            // A "sort" question with three answers takes three taps and the confirmation; other
            // types take the first answer alone.
            const size_t count = confirm ? quiz->answers.size() : 1;
            for (size_t i = 0; i < count; ++i) driver.tapText(quiz->answers[i]);
            if (confirm) driver.tapFrame("question_ok.png");
            continue;
        }
        // The support member's friend request, asked at the end: no.
        if (driver.isTextVisible("いいえ")) {
            driver.advanceTime(0.4);
            driver.tapText("いいえ");
            continue;
        }
        // Tested after "いいえ", so a dialog showing both is declined.
        if (driver.isTextVisible("ＯＫ")) {
            driver.advanceTime(0.4);
            driver.tapText("ＯＫ");
            continue;
        }
        if (driver.isFrameVisible("story_ok.png")) {
            driver.advanceTime(0.4);
            driver.tapFrame("story_ok.png");
            continue;
        }
        // Reached only when nothing was there to tap; over 400 steps these waits add up to at most
        // 100 seconds.
        driver.advanceTime(0.25);
    }
    return false;
}
