/*
 * Prepares the shared state that the story page tests run on and gives them helpers that play
 * frames until a condition holds. SetUp fills the global config, routes and sprite frames after
 * the base fixture is ready, and TearDown takes the routes and the chosen block away again before
 * the base is torn down. The helpers report failure through a null pointer or false, so a test has
 * to check the result before using it.
 */
#include "StoryPagesFixture.h"

#include "battle/StoryBlock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/SpriteFrameCache.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "script/ScriptLauncher.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "script/PageStory.h"
#include "script/ScriptLayer.h"
#include "script/StoryRoutes.h"

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

using namespace engine;

void StoryPagesTest::SetUp()
{
    MainSceneTest::SetUp();
    library = dir / "library";
    // A fatal failure here leaves SetUp at once, and the test body is then not run.
    ASSERT_TRUE(FileUtils::shared().setLibraryPath(library.string()));
    StoryRoutes::install();
    registerProbes({500, 700, 1100, 2400});
    // The maker captures this fixture and counts every title scene it builds in titleScenes.
    ErrorRestart::setTitleSceneMaker([this] {
        ++titleScenes;
        return Scene::create();
    });
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->clearFlg->clear();
    config->storyMapId = "Bras";
    config->partyIdx = 1;
    config->mainParty = 0;
    rapidjson::Document parties;
    // Party 0 is the main one and its leader is 1, so the story list opens without the leader
    // alert unless a test changes this.
    parties.Parse("[[1, 2, 3, 0, 0], [2, 0, 0, 0, 0], [0, 0, 0, 0, 0]]");
    config->party = TKSutil::json2array(parties);
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    // The quest map's atlas, which the blocks' lock comes from.
    SpriteFrameCache::shared().addSpriteFramesWithFile("story_images.plist");
}

void StoryPagesTest::TearDown()
{
    // Routes are registered globally, so they are removed here rather than left for the next test.
    SceneRoutes::unregisterRoute(SceneRoutes::kStoryScene);
    SceneRoutes::unregisterRoute(SceneRoutes::kStoryAlbum);
    SceneRoutes::unregisterRoute(SceneRoutes::kBattle);
    GlobalConfig::sharedObject()->storyBlock = nullptr;
    MainSceneTest::TearDown();
}

// Null when the file can't be read, isn't a JSON object or has no such area. An unreadable file
// gives empty text, which fails to parse and so isn't an object.
RefPtr<Dictionary> StoryPagesTest::sampleArea(const std::string& areaId)
{
    std::ifstream in(mainSampleDir() / "serve" / "GDT" / "story_Bras.dat", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document map;
    map.Parse(text.str().c_str());
    if (!map.IsObject() || !map.HasMember(areaId.c_str())) return nullptr;
    return RefPtr<Dictionary>(TKSutil::json2dict(map[areaId.c_str()]));
}

// Stores and returns the clone; the block it was made from is released on return. On a null result
// storyBlock keeps its former value.
StoryBlock* StoryPagesTest::chooseArea(const std::string& areaId)
{
    RefPtr<Dictionary> area = sampleArea(areaId);
    if (!area) return nullptr;
    RefPtr<StoryBlock> block(StoryBlock::create(*area));
    if (!block) return nullptr;
    StoryBlock* chosen = block->clone();
    GlobalConfig::sharedObject()->storyBlock = chosen;
    return chosen;
}

// The page counts as open once the layer has finished changing and its contents are a PageStory.
// The lambda sets found anew on each check, so null comes back when the wait runs out.
PageStory* StoryPagesTest::openStoryList()
{
    openMain(MainLayer::kPageStory);
    PageStory* found = nullptr;
    playUntil([&] {
        MainLayer* layer = MainLayer::sharedObject();
        found = layer && !layer->isChanging() ? dynamic_cast<PageStory*>(layer->getMenuContents()) : nullptr;
        return found != nullptr;
    });
    return found;
}

ScriptLayer* StoryPagesTest::storyLayer() const
{
    Scene* running = Director::shared().runningScene();
    return running ? dynamic_cast<ScriptLayer*>(findKind(running, "ScriptLayer")) : nullptr;
}

ScriptLayer* StoryPagesTest::openScene(Scene* storyScene)
{
    if (!storyScene) return nullptr;
    Director::shared().replaceScene(storyScene);
    // One frame lets the director make the new scene the running one, which storyLayer searches.
    driver.advanceFrames(1);
    ScriptLayer* layer = storyLayer();
    return layer && waitForLauncher(layer) ? layer : nullptr;
}

bool StoryPagesTest::waitForLauncher(ScriptLayer* layer, double seconds)
{
    // Keeps the layer alive while frames run, since the scene that owns it may be replaced
    // meanwhile. An alert ends the wait early, and the ready flag is then read once more to tell
    // the two endings apart.
    RefPtr<ScriptLayer> held(layer);
    return playUntil([&] { return held->readyFlag() == 1 || GDTAlert::isDisplayed(); }, seconds) &&
           held->readyFlag() == 1;
}

// Looks before each tap, so text that is already showing costs no tap. With 20 taps there are 21
// waits of 0.4 seconds, the last one for the final tap.
bool StoryPagesTest::tapUntilText(const std::string& text, int taps)
{
    for (int i = 0; i < taps; ++i) {
        if (driver.waitForText(text, 0.4)) return true;
        driver.tap(kStage);
    }
    return driver.waitForText(text, 0.4);
}

ProbePage* StoryPagesTest::waitForPage(int number, double seconds)
{
    ProbePage* found = nullptr;
    playUntil([&] {
        MainLayer* layer = MainLayer::sharedObject();
        found = layer && !layer->isChanging() ? page() : nullptr;
        return found && found->number == number;
    }, seconds);
    // Checked again because a wait that ran out may leave another page in found, such as 500 when
    // 700 was asked for.
    return found && found->number == number ? found : nullptr;
}
