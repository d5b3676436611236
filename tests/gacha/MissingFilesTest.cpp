/*
 * Deletes one downloaded banner and follows the recovery from the dialog to the title and back to
 * a working gacha page. The catalogue version drives it: above 0 after the first download, reset
 * to 0 when the picture is missed, and above 0 again once the set is back.
 */
#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "gacha/PageGacha.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "records/GDTUtil.h"
#include "state/GlobalConfig.h"
#include "tests/support/TempDir.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

#include <filesystem>

using namespace engine;

// A banner picture gone from the downloaded set: the player is told, goes to the title, and
// the next opening downloads the set again instead of meeting the same dialog for ever.
TEST_F(GachaSceneTest, MissingBannerIsDownloadedAgain)
{
    startServer();
    // Stays null until the maker runs, so the later comparison with the running scene proves that
    // the restart made this very title.
    Scene* title = nullptr;
    ErrorRestart::setTitleSceneMaker([&title] { return title = Scene::create(); });
    ASSERT_NE(openGacha(), nullptr);
    GlobalConfig& config = *GlobalConfig::sharedObject();
    ASSERT_GT(config.catalogVersion, 0u);
    const std::string banner = GDTUtil::path("GDT_gacha_test_new.png");
    // Looked up while the file still exists; the same path is used at the end to see that it
    // returned.
    ASSERT_FALSE(banner.empty());
    std::filesystem::remove(banner);

    Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageGacha));
    ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed(); })) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("更新されたデータがあります"));
    EXPECT_EQ(config.catalogVersion, 0u);
    // The zero must be in the saved file as well as in memory, or a restarted game would still
    // count its set as complete.
    EXPECT_NE(testsupport::readFile(config.configPath()).find("\"catalogVersion\": 0"), std::string::npos);
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    ASSERT_TRUE(playUntil([&] { return title != nullptr && Director::shared().runningScene() == title; }, 5));

    Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageGacha));
    ASSERT_TRUE(playUntil([&] { return gachaPage() && gachaPage()->touchState() == PageGacha::kTapsAccepted; })) << driver.describeScreen();
    std::string failure;
    ASSERT_TRUE(driver.waitIdle(failure)) << failure;
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_TRUE(std::filesystem::exists(banner));
    EXPECT_GT(config.catalogVersion, 0u);
    EXPECT_NE(gachaPage()->list()->childByTag(PageGacha::kBannerTagBase), nullptr);
}
