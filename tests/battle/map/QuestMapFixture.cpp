#include "QuestMapFixture.h"

#include "app/BattleStart.h"
#include "app/PageCommand.h"
#include "battle/BattlePages.h"
#include "battle/PageBattle.h"
#include "battle/StoryBlock.h"
#include "engine/FileUtils.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "state/GlobalConfig.h"
#include "script/StoryRoutes.h"
#include "tests/support/SampleContent.h"
#include "widgets/ScrollNode.h"

#include <filesystem>
#include <fstream>

using namespace engine;

void QuestMapTest::SetUp()
{
    AccountTest::SetUp();
    for (auto& [number, maker] : battlePages()) PageRegistry::registerPage(number, maker);
    installAreaMissionsReader();
    StoryRoutes::install();
    BattleStart::install();
    PageCommand::install();
    // The maps as the download leaves them.
    const std::filesystem::path set = std::filesystem::path(FileUtils::shared().libraryPath()) / "GDT";
    std::filesystem::create_directories(set);
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sampleContentDir() / "serve" / "GDT")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("story_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".dat")
            std::filesystem::copy_file(entry.path(), set / name, std::filesystem::copy_options::overwrite_existing);
    }
}

void QuestMapTest::TearDown()
{
    AccountTest::TearDown();
}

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
                             "battleParty", "battleHelp", "eventraid_trap", "storyLock"})
        GlobalConfig::sharedObject()->tutorialFlg->setBool(seen, true);
}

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
