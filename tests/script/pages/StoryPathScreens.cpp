// The story path as the player sees it, drawn in a hidden window: the story list, the download,
// the first message, auto, the hidden windows, the choice, and the way back to the quest map.
// Every step leaves a screenshot in build/tests/script/screens/.
#include "StoryPagesFixture.h"

#include "engine/Director.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/TextureCache.h"
#include "engine/render/Image.h"
#include "engine/render/Screenshot.h"
#include "main/MainLayer.h"
#include "net/GDTDownloader.h"
#include "script/ScriptLauncher.h"
#include "state/GlobalConfig.h"
#include "script/ScriptLayer.h"
#include "tests/support/HiddenWindow.h"

#include <cstdlib>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class StoryPathScreens : public StoryPagesTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(window.open(960, 640, &error)) << error;
        StoryPagesTest::SetUp();
        const char* binary = std::getenv("GDT_BINARY_DIR");
        screens = fs::path(binary ? binary : ".") / "tests" / "script" / "screens";
        fs::create_directories(screens);
    }
    void TearDown() override
    {
        StoryPagesTest::TearDown();
        TextureCache::shared().removeAllTextures();
        window.close();
    }

    // Draws the running scene, saves it as NAME.png and returns the picture.
    RefPtr<Image> shot(const std::string& name)
    {
        window.beginFrame();
        if (Scene* running = Director::shared().runningScene()) running->visit(window.renderer(), Transform{});
        window.renderer().endFrame();
        EXPECT_TRUE(saveScreenshot(window.renderer(), window.context(), (screens / (name + ".png")).string())) << name;
        return RefPtr<Image>(window.renderer().readPixels(0, 0, 960, 640));
    }
    // Pixels of a rectangle (design units, origin bottom left) whose every channel is at least
    // `floor`: not near black with a low floor, white text with a high one.
    static int litPixels(const Image& image, int x0, int y0, int x1, int y1, int floor = 20)
    {
        int lit = 0;
        for (int y = 640 - y1; y < 640 - y0; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t p = image.rgbaAt(x, y);
                if (int((p >> 24) & 0xff) >= floor && int((p >> 16) & 0xff) >= floor && int((p >> 8) & 0xff) >= floor) ++lit;
            }
        return lit;
    }

    testsupport::HiddenWindow window;
    fs::path screens;
};

TEST_F(StoryPathScreens, FromTheStoryListThroughAStoryBackToTheQuestMap)
{
    for (const char* flag : {"Bras_Bras_0024_clear", "Bras_Bras_0026_clear", "Bras_Bras_0059_clear", "Bras_Bras_0066_clear"})
        GlobalConfig::sharedObject()->clearFlg->setBool(flag, true);
    ASSERT_NE(openStoryList(), nullptr);
    driver.advanceTime(0.5);
    RefPtr<Image> list = shot("01-story-list");
    // The five buttons are drawn where they are, one below the other.
    for (int c = 0; c < 5; ++c) {
        EXPECT_GT(litPixels(*list, 400, 520 - 95 * c, 560, 540 - 95 * c), 1000) << c;
    }

    ASSERT_NE(chooseArea("Bras_0003"), nullptr);
    Director::shared().replaceScene(SceneRoutes::makeScene(SceneRoutes::kStoryScene, [] {
        Dictionary* params = Dictionary::create();
        params->setString("key", "GDT_script");
        return params;
    }()));
    driver.advanceFrames(1);
    ASSERT_TRUE(playUntil([] { return GDTDownloader::getInstance() != nullptr; }));
    shot("02-download");
    RefPtr<ScriptLayer> layer(storyLayer());
    ASSERT_TRUE(waitForLauncher(layer.get()));
    ASSERT_TRUE(driver.waitForText("城の門が見えてきた。", 5));
    driver.advanceTime(1);
    RefPtr<Image> first = shot("03-first-message");
    // The message is drawn in white in its window.
    const int text = litPixels(*first, 60, 100, 700, 160, 235);
    EXPECT_GT(text, 300);

    driver.tap({905, 480});
    EXPECT_EQ(layer->autoButton()->selectedIndex(), 1u);
    shot("04-auto-on");
    driver.tap({905, 480});
    driver.tap({880, 145});
    RefPtr<Image> hidden = shot("05-windows-hidden");
    EXPECT_LT(litPixels(*hidden, 60, 100, 700, 160, 235), text / 10);

    ASSERT_TRUE(tapUntilText("何かがいる……！"));
    driver.advanceTime(1);
    shot("06-next-message");
    for (int i = 0; i < 10 && storyLayer(); ++i) {
        driver.tap(kStage);
        driver.advanceTime(0.3);
    }
    ProbePage* map = waitForPage(MainLayer::kPageQuestMap);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params->getString("target"), "Bras");
    shot("07-back-to-the-quest-map");
}

} // namespace
