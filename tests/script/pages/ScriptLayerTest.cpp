#include "StoryPagesFixture.h"

#include "battle/StoryBlock.h"
#include "battle/TouchMarker.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeyEvents.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "net/GDTDownloader.h"
#include "script/ScriptLauncher.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "script/ScriptLayer.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstLine = "ここが始まりの部屋だ。";

Scene* storyScene()
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("key", "GDT_script");
    return SceneRoutes::makeScene(SceneRoutes::kStoryScene, params.get());
}

Scene* albumScene(const std::string& key, const std::string& scene, int page)
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("key", key);
    params->setString("scene", scene);
    params->setInt("page", page);
    return SceneRoutes::makeScene(SceneRoutes::kStoryAlbum, params.get());
}

Vec2 centre(const Node& node)
{
    return node.convertToWorldSpace({node.contentSize().width / 2, node.contentSize().height / 2});
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the frames it is updated in, at the priority the story's own commands use.
class FrameCounter : public Node {
public:
    int frames = 0;
    void onEnter() override
    {
        Node::onEnter();
        scheduleUpdate(1000);
    }
    void update(float) override { ++frames; }
};

} // namespace

class ScriptLayerTest : public StoryPagesTest {
protected:
    // The battle route records what the story handed over.
    void registerBattle()
    {
        SceneRoutes::registerRoute(SceneRoutes::kBattle, [this](Dictionary* params) -> Scene* {
            battleParams = params ? RefPtr<Dictionary>(params->copy()) : nullptr;
            battleScene = Scene::create();
            counter = makeAutoreleased<FrameCounter>();
            battleScene->addChild(counter.get());
            return battleScene.get();
        });
    }
    bool waitForBattle()
    {
        return playUntil([&] { return battleScene && Director::shared().runningScene() == battleScene.get(); });
    }
    // Taps through the sample's first scene to its choice and takes "行こう".
    void playToTheEnd()
    {
        ASSERT_TRUE(tapUntilText("行こう"));
        ASSERT_TRUE(driver.tapText("行こう"));
        ASSERT_TRUE(tapUntilText("よし、出発だ！"));
        for (int i = 0; i < 10 && storyLayer(); ++i) {
            driver.tap(kStage);
            driver.advanceTime(0.3);
        }
    }

    // Real time passes for the transfers; the dialog takes touches once it has grown.
    bool waitForError()
    {
        if (!playUntil([&] { return driver.isTextVisible("ネットワーク接続エラーが発生しました。"); }, 60)) return false;
        driver.advanceTime(0.5);
        return true;
    }

    RefPtr<Dictionary> battleParams;
    RefPtr<Scene> battleScene;
    RefPtr<FrameCounter> counter;
};

// The story of a battle area: downloaded, played by taps and a choice, then the battle with
// the chosen party and the area.
TEST_F(ScriptLayerTest, BattleAreaStoryEndsInItsBattle)
{
    registerBattle();
    ASSERT_NE(chooseArea("Bras_0002"), nullptr);
    Director::shared().replaceScene(storyScene());
    driver.advanceFrames(1);
    RefPtr<ScriptLayer> layer(storyLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->readyFlag(), 0);
    // The download shows its ring and holds touches; nothing is claimed before it ends.
    ASSERT_TRUE(playUntil([] { return GDTDownloader::getInstance() != nullptr; }));
    EXPECT_TRUE(playUntil([&] { return driver.isFrameVisible("download_base.png"); }, 10));
    Touch early(1, {905, 480});
    EXPECT_FALSE(layer->touchBegan(&early));
    ASSERT_TRUE(waitForLauncher(layer.get()));
    EXPECT_TRUE(fs::exists(library / "GDT_script" / "system.dat"));
    EXPECT_TRUE(fs::exists(library / "GDT_script" / "chara_a.png"));
    // Files of other scenes stay on the server.
    EXPECT_FALSE(fs::exists(library / "GDT_script" / "chara_b.png"));
    EXPECT_EQ(layer->launcher()->zOrder(), ScriptLayer::kLauncherZOrder);
    EXPECT_EQ(layer->launcher()->position(), (Vec2{480, 320}));

    ASSERT_TRUE(driver.waitForText(kFirstLine, 5));
    EXPECT_TRUE(driver.isFrameVisible("script_skip.png"));
    EXPECT_TRUE(driver.isFrameVisible("script_auto.png"));
    EXPECT_TRUE(driver.isFrameVisible("script_textclose.png"));
    EXPECT_EQ(centre(*layer->skipButton()), (Vec2{905, 580}));
    EXPECT_EQ(centre(*layer->autoButton()), (Vec2{905, 480}));
    EXPECT_EQ(centre(*layer->closeButton()), (Vec2{880, 145}));

    playToTheEnd();
    ASSERT_TRUE(waitForBattle());
    ASSERT_NE(battleParams, nullptr);
    EXPECT_EQ(battleParams->getInt("partyIdx"), 1);
    EXPECT_EQ(battleParams->getString("areaId"), "Bras_0002");
    EXPECT_FALSE(NotificationCenter::shared().hasObserver(layer.get(), GDTDownloader::kNotification));
    // The story scene goes for good while the battle runs, and the battle keeps running.
    driver.advanceTime(1);
    EXPECT_EQ(layer->refCount(), 1u);
    layer = nullptr;
    driver.advanceFrames(3);
    const int before = counter->frames;
    driver.advanceFrames(5);
    EXPECT_EQ(counter->frames, before + 5);
}

// Where the story ends: without a battle route the battle's stand-in is the main scene, which
// returns to the quest map of storyMapId like a story-only area; the album returns to its page;
// a scene missing from the archive passes straight on.
TEST_F(ScriptLayerTest, HandOverAfterTheStory)
{
    struct Case {
        const char* name;
        const char* area;    // quest mode when set
        const char* album;   // album scene otherwise
        int expectedPage;
    };
    const Case cases[] = {
        {"battle area, no battle yet", "Bras_0002", nullptr, MainLayer::kPageQuestMap},
        {"story-only area", "Bras_0003", nullptr, MainLayer::kPageQuestMap},
        {"album", nullptr, "Bras_0003_story", MainLayer::kPageAlbum},
        {"album scene missing from the archive", nullptr, "Bras_0099_story", MainLayer::kPageAlbum},
        {"scene whose files exist but whose text does not", nullptr, "Bras_0013_story", MainLayer::kPageAlbum},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalConfig::sharedObject()->storyBlock = nullptr;
        fs::remove_all(library / "GDT_script");
        if (c.area) {
            ASSERT_NE(chooseArea(c.area), nullptr);
        }
        RefPtr<ScriptLayer> layer(openScene(c.area ? storyScene() : albumScene("GDT_script", c.album, 3)));
        ASSERT_NE(layer, nullptr);
        if (c.area && std::string(c.area) == "Bras_0002") {
            playToTheEnd();
        } else if (c.album && std::string(c.album) == "Bras_0003_story") {
            ASSERT_TRUE(tapUntilText("城の門が見えてきた。"));
            ASSERT_TRUE(tapUntilText("何かがいる……！"));
        }
        for (int i = 0; i < 10 && storyLayer(); ++i) {
            driver.tap(kStage);
            driver.advanceTime(0.3);
        }
        ProbePage* next = waitForPage(c.expectedPage);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next->params, nullptr);
        if (c.album && std::string(c.album) == "Bras_0013_story") {
            EXPECT_TRUE(fs::exists(library / "GDT_script" / "chara_b.png"));
        }
        if (c.expectedPage == MainLayer::kPageAlbum) {
            EXPECT_EQ(next->params->getInt("lastPage"), 3);
        } else {
            EXPECT_EQ(next->params->getString("target"), "Bras");
        }
        EXPECT_EQ(GlobalConfig::sharedObject()->storyBlock, nullptr);
    }
}

// The quest story shows where the player touches, as the battle and the main scene do; the album
// replay does not.
TEST_F(ScriptLayerTest, OnlyTheQuestStoryHasATouchMarker)
{
    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    RefPtr<Scene> quest(storyScene());
    RefPtr<Scene> album(albumScene("GDT_script", "Bras_0003_story", 3));
    ASSERT_NE(quest, nullptr);
    ASSERT_NE(album, nullptr);
    Node* marker = quest->childByTag(TouchMarker::kTag);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->zOrder(), 99999);
    EXPECT_EQ(album->childByTag(TouchMarker::kTag), nullptr);
}

// Skip, auto and close. Each step taps one place and says what both buttons show afterwards.
TEST_F(ScriptLayerTest, SkipAutoAndCloseButtons)
{
    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    RefPtr<ScriptLayer> layer(openScene(storyScene()));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(driver.waitForText("城の門が見えてきた。", 5));
    ScriptLauncher* launcher = layer->launcher();
    Node* system = launcher->getSystemArea();
    const Vec2 skip = centre(*layer->skipButton());
    const Vec2 autoAt = centre(*layer->autoButton());
    const Vec2 close = centre(*layer->closeButton());
    struct Step {
        const char* name;
        Vec2 at;
        bool skipOn;
        bool autoOn;
        bool windowsShown;
    };
    const Step steps[] = {
        {"auto on", autoAt, false, true, true},
        {"auto again: both off", autoAt, false, false, true},
        {"close hides the windows", close, false, false, false},
        {"hidden auto still switches", autoAt, false, true, false},
        {"hidden auto again", autoAt, false, false, false},
    };
    const std::string shownBefore = "城の門が見えてきた。";
    auto tapAndCheck = [&](const Step& step) {
        driver.tap(step.at);
        EXPECT_EQ(launcher->getSkipMode(), step.skipOn);
        EXPECT_EQ(launcher->getAutoMode(), step.autoOn);
        EXPECT_EQ(layer->skipButton()->selectedIndex(), step.skipOn ? 1u : 0u);
        EXPECT_EQ(layer->autoButton()->selectedIndex(), step.autoOn ? 1u : 0u);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tapAndCheck(step);
        EXPECT_EQ(system->isVisible(), step.windowsShown);
        if (step.windowsShown) {
            EXPECT_EQ(driver.isFrameVisible("script_auto_selected.png"), step.autoOn);
            EXPECT_EQ(driver.isFrameVisible("script_skip_selected.png"), step.skipOn);
            // A tap on a button never advances the text.
            EXPECT_TRUE(driver.isTextVisible(shownBefore));
        }
    }
    // The next message shows everything again.
    driver.tap(kStage);
    ASSERT_TRUE(driver.waitForText("何かがいる……！", 3));
    EXPECT_TRUE(system->isVisible());
    EXPECT_TRUE(driver.isFrameVisible("script_auto.png"));
    EXPECT_TRUE(driver.isFrameVisible("script_textclose.png"));

    // Skip runs on by itself, so its steps come last and look only at the buttons.
    const Step modes[] = {
        {"skip on", skip, true, false, true},
        {"auto on turns skip off", autoAt, false, true, true},
        {"skip on turns auto off", skip, true, false, true},
    };
    for (const Step& step : modes) {
        SCOPED_TRACE(step.name);
        tapAndCheck(step);
    }
}

// Every way the scene's files can fail ends in the error dialog, whose button returns to the
// title with touches working; nothing stalls.
TEST_F(ScriptLayerTest, FailedDownloadsShowTheErrorAndReturnToTheTitle)
{
    struct Case {
        const char* name;
        const char* fault;
        const char* path;
        const char* albumKey;  // album mode with this key when set
    };
    const Case cases[] = {
        {"system.dat answers 404", "404", "/content/GDT_script/system.dat", nullptr},
        {"system.dat arrives damaged", "garbage", "/content/GDT_script/system.dat", nullptr},
        {"version.dat never arrives", "hang", "/content/GDT_script/version.dat", nullptr},
        {"album key leaving its folder", nullptr, nullptr, "../GDT"},
        {"album key with a space", nullptr, nullptr, "GDT script"},
        {"empty album key", nullptr, nullptr, ""},
    };
    Settings::shared().requestTimeoutSeconds = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        titleScenes = 0;
        fs::remove_all(library / "GDT_script");
        if (c.fault) {
            ASSERT_TRUE(server->fault(c.fault, 100, c.path, 4000));
        }
        ASSERT_NE(chooseArea("Bras_0003"), nullptr);
        Director::shared().replaceScene(c.albumKey ? albumScene(c.albumKey, "Bras_0003_story", 1) : storyScene());
        driver.advanceFrames(1);
        RefPtr<ScriptLayer> layer(storyLayer());
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(waitForError());
        EXPECT_TRUE(driver.isTextVisible("エラー"));
        EXPECT_EQ(layer->readyFlag(), 0);
        EXPECT_FALSE(NotificationCenter::shared().hasObserver(layer.get(), GDTDownloader::kNotification));
        ASSERT_TRUE(driver.tapText("ＯＫ"));
        EXPECT_TRUE(playUntil([&] { return titleScenes == 1 && TouchDispatcher::shared().isDispatchEvents(); }));
        EXPECT_EQ(storyLayer(), nullptr);
        server->fault("off", 0, "");
        // The next try downloads again from version 0 and plays.
        if (!c.albumKey) {
            RefPtr<ScriptLayer> again(openScene(storyScene()));
            ASSERT_NE(again, nullptr);
            EXPECT_TRUE(driver.waitForText("城の門が見えてきた。", 5));
        }
    }
}

// A system.dat that arrives intact but cannot be read stops the story the same way.
TEST_F(ScriptLayerTest, UnreadableSystemFileShowsTheError)
{
    const fs::path content = dir / "content";
    fs::copy(mainSampleDir() / "serve", content, fs::copy_options::recursive);
    const std::string broken = "{\"width\": 960, \"height\": ";
    std::ofstream(content / "GDT_script" / "system.dat", std::ios::binary | std::ios::trunc) << broken;
    rapidjson::Document version;
    version.Parse(readFile(content / "GDT_script" / "version.dat").c_str());
    ASSERT_TRUE(version.IsObject());
    version["checksum"]["system.dat"].SetInt(TKSutil::checkSum(broken));
    version["fileSize"]["system.dat"].SetInt(static_cast<int>(broken.size()));
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    version.Accept(writer);
    std::ofstream(content / "GDT_script" / "version.dat", std::ios::binary | std::ios::trunc) << out.GetString();

    server.reset();
    testsupport::ServerProcess::Options options;
    options.dataDir = dir / "server2";
    options.contentDir = content;
    server = std::make_unique<testsupport::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->error();
    Settings::shared().contentUrl = server->url("/content/");

    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    Director::shared().replaceScene(storyScene());
    driver.advanceFrames(1);
    ASSERT_TRUE(waitForError());
    EXPECT_EQ(readFile(library / "GDT_script" / "system.dat"), broken);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    EXPECT_TRUE(playUntil([&] { return titleScenes == 1; }));
}

// A story scene opened in quest mode with no block chosen has nothing to play: home at once.
TEST_F(ScriptLayerTest, NoChosenBlockEndsInTheMainScene)
{
    GlobalConfig::sharedObject()->storyBlock = nullptr;
    Director::shared().replaceScene(storyScene());
    driver.advanceFrames(1);
    EXPECT_NE(waitForPage(MainLayer::kPageHome), nullptr);
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

// The layer that leaves during its download no longer listens: a late result finds no one.
TEST_F(ScriptLayerTest, LeavingDuringTheDownloadStopsListening)
{
    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    ASSERT_TRUE(server->fault("hang", 1, "/content/GDT_script/version.dat", 800));
    Director::shared().replaceScene(storyScene());
    driver.advanceFrames(1);
    RefPtr<ScriptLayer> layer(storyLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(playUntil([&] { return NotificationCenter::shared().hasObserver(layer.get(), GDTDownloader::kNotification); }));
    Director::shared().replaceScene(Scene::create());
    driver.advanceFrames(2);
    EXPECT_FALSE(NotificationCenter::shared().hasObserver(layer.get(), GDTDownloader::kNotification));
    RefPtr<Double> version(Double::create(1));
    NotificationCenter::shared().post(GDTDownloader::kNotification, version.get());
    driver.advanceFrames(2);
    EXPECT_EQ(layer->readyFlag(), 0);
    EXPECT_EQ(layer->launcher(), nullptr);
}

// Desktop controls beside the touches: A switches auto, the right button hides and shows the
// windows, Control skips only while held, Space and Return go on like a tap on the stage.
TEST_F(ScriptLayerTest, DesktopKeys)
{
    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    RefPtr<ScriptLayer> layer(openScene(storyScene()));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(driver.waitForText("城の門が見えてきた。", 5));
    driver.advanceTime(0.5);
    ScriptLauncher* launcher = layer->launcher();
    struct Step {
        const char* key;
        bool down;
        bool autoOn;
        bool skipOn;
        bool windowsShown;
    };
    const Step steps[] = {
        {kKeyA, true, true, false, true},
        {kKeyA, false, true, false, true},
        {kKeyA, true, false, false, true},
        {kRightClick, true, false, false, false},
        {kRightClick, true, false, false, true},
        {"b", true, false, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key) + (step.down ? " down" : " up"));
        postKey(step.key, step.down);
        driver.advanceFrames(1);
        EXPECT_EQ(launcher->getAutoMode(), step.autoOn);
        EXPECT_EQ(layer->autoButton()->selectedIndex(), step.autoOn ? 1u : 0u);
        EXPECT_EQ(launcher->getSkipMode(), step.skipOn);
        EXPECT_EQ(launcher->getSystemArea()->isVisible(), step.windowsShown);
        EXPECT_TRUE(driver.isTextVisible("城の門が見えてきた。") || !step.windowsShown);
    }
    // Return goes on to the next message (after the stage's shake); Space completes its typing.
    postKey(kKeyReturn, true);
    driver.advanceFrames(1);
    EXPECT_FALSE(driver.isTextVisible("城の門が見えてきた。"));
    ASSERT_TRUE(playUntil([&] { return launcher->getState() == ScriptLauncher::Typing; }, 10));
    postKey(kKeySpace, true);
    driver.advanceFrames(2);
    EXPECT_TRUE(driver.isTextVisible("何かがいる……！"));
    EXPECT_EQ(launcher->getState(), ScriptLauncher::Ready);

    postKey(kKeyControl, true);
    driver.advanceFrames(1);
    EXPECT_TRUE(launcher->getSkipMode() || !storyLayer());
    if (storyLayer()) {
        EXPECT_EQ(layer->skipButton()->selectedIndex(), 1u);
        postKey(kKeyControl, false);
        driver.advanceFrames(1);
        EXPECT_FALSE(launcher->getSkipMode());
        EXPECT_EQ(layer->skipButton()->selectedIndex(), 0u);
    }
}
