#include "MainSceneFixture.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "engine/Scene.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "net/GDTDownloader.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <fstream>
#include <sstream>

using namespace engine;

namespace {

std::string configFileText()
{
    std::ifstream in(GlobalConfig::sharedObject()->configPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A download that fails records −1 (stored as the unsigned 4294967295), which the next downloader
// gets back as −1, so the next opening checks every file again; the player is told, and no page
// opens on a set that did not arrive.
TEST_F(MainSceneTest, FailedDownloadMarksTheCatalogVersionForAFullCheck)
{
    registerProbes({500});
    int titles = 0;
    ErrorRestart::setTitleSceneMaker([&] {
        ++titles;
        return Scene::create();
    });
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->catalogVersion = 3;
    ASSERT_TRUE(server->fault("404", 1000, "/content/GDT/"));
    MainLayer* layer = openMain(MainLayer::kPageHome);
    ASSERT_NE(layer->menu(), nullptr);
    EXPECT_EQ(config->catalogVersion, 4294967295u);
    EXPECT_NE(configFileText().find("\"catalogVersion\": 4294967295,"), std::string::npos);
    ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed(); }));
    driver.advanceTime(0.3);
    EXPECT_TRUE(driver.isTextVisible("ネットワーク接続エラーが発生しました。"));
    EXPECT_EQ(page(), nullptr);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(1.5);
    EXPECT_EQ(titles, 1);

    ASSERT_TRUE(server->fault("off", 0, ""));
    int handedVersion = 0;
    openMain(MainLayer::kPageHome, false);
    ASSERT_TRUE(playUntil([&] {
        if (GDTDownloader* downloader = GDTDownloader::getInstance()) handedVersion = downloader->currentVersion();
        return MainLayer::sharedObject()->menu() != nullptr;
    }));
    EXPECT_EQ(handedVersion, -1);
    EXPECT_GT(config->catalogVersion, 0u);
    EXPECT_LT(config->catalogVersion, 4294967295u);
}

// The main music and the content check wait for the entering transition to finish; the music
// then restarts even when it was already playing.
TEST_F(MainSceneTest, MusicAndContentCheckStartWhenTheEnteringTransitionEnds)
{
    registerProbes({500});
    SoundManager* sound = SoundManager::sharedObject();
    sound->stopBGM();
    Director::shared().replaceScene(TransitionCrossFade::create(1.0f, MainLayer::scene(MainLayer::kPageHome)));
    driver.advanceTime(0.8);
    ASSERT_NE(MainLayer::sharedObject(), nullptr);
    EXPECT_EQ(sound->currentBGM(), "");
    EXPECT_EQ(GDTDownloader::getInstance(), nullptr);
    EXPECT_EQ(MainLayer::sharedObject()->menu(), nullptr);

    bool checked = false;
    ASSERT_TRUE(playUntil([&] {
        checked = checked || GDTDownloader::getInstance() != nullptr;
        return MainLayer::sharedObject()->menu() != nullptr;
    }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(sound->currentBGM(), SoundManager::kMainBGM);
}
