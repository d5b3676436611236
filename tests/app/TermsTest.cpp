#include "app/PolicyAcceptLayer.h"
#include "app/TitleLayer.h"

#include "ScreenFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"
#include "main/MainLayer.h"
#include "platform/WebView.h"
#include "state/GlobalConfig.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

class TermsTest : public ScreenTest {
protected:
    static WebView* shownWebView() { return static_cast<WebView*>(findKind(Director::shared().runningScene(), "WebView")); }
};

} // namespace

// The terms page shows terms.html; accepting records it, saves it and opens the main scene,
// and the page's web view goes with the page.
TEST_F(TermsTest, AcceptingRecordsItAndOpensTheMainScene)
{
    // The title, which always comes first, has loaded the shared atlas.
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    Director::shared().runWithScene(PolicyAcceptLayer::scene());
    driver.advanceFrames(2);
    WebView* view = shownWebView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->address(), FileUtils::shared().fullPathForFilename("terms.html"));
    EXPECT_FALSE(view->page().text.empty());

    ASSERT_TRUE(driver.isFrameVisible("main_accept.png")) << driver.describeScreen();
    // Two taps before the next frame open one main scene.
    const Vec2 accept{480, 50};
    auto& touches = TouchDispatcher::shared();
    for (int id : {1, 2}) {
        touches.touchesBegan({{id, accept}});
        touches.touchesEnded({{id, accept}});
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    EXPECT_TRUE(config->tutorialFlg->getBool("policyAccept"));
    rapidjson::Document saved;
    saved.Parse(FileUtils::readFileAt(config->configPath()).c_str());
    ASSERT_TRUE(saved.IsObject() && saved.HasMember("tutorialFlg"));
    EXPECT_TRUE(saved["tutorialFlg"]["policyAccept"].GetBool());
    ASSERT_TRUE(playUntil([] { return sceneShows("MainLayer"); }));
    EXPECT_FALSE(sceneShows("PolicyAcceptLayer"));
    EXPECT_EQ(shownWebView(), nullptr);
    EXPECT_EQ(Director::shared().sceneStackSize(), 1u);
    driver.advanceFrames(5);
    EXPECT_EQ(findKind(Director::shared().runningScene(), "MainLayer"), MainLayer::sharedObject());
}

// Once accepted, the start goes from the title straight to the main scene.
TEST_F(TermsTest, AcceptedTermsAreNotShownAgain)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId = "u-test";
    config->tutorialFlg->setBool("policyAccept", true);
    Director::shared().runWithScene(TitleLayer::scene());
    driver.advanceFrames(1);
    ASSERT_TRUE(driver.tapFrame("main_start.png"));
    bool termsSeen = false;
    ASSERT_TRUE(playUntil([&] {
        termsSeen = termsSeen || sceneShows("PolicyAcceptLayer");
        return sceneShows("MainLayer");
    }));
    EXPECT_FALSE(termsSeen);
}
