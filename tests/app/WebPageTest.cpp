#include "main/PageWebView.h"

#include "ScreenFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"
#include "platform/WebView.h"
#include "state/GlobalConfig.h"

using namespace engine;

namespace {

class WebPageTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        GlobalConfig::sharedObject()->clock = [this] { return now; };
        // Loaded by the title, long before any page opens.
        SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
        Director::shared().runWithScene(Scene::create());
        driver.advanceFrames(1);
    }
    void TearDown() override
    {
        GlobalConfig::sharedObject()->clock = nullptr;
        ScreenTest::TearDown();
    }
    static WebView* shownWebView() { return static_cast<WebView*>(findKind(Director::shared().runningScene(), "WebView")); }

    int64_t now = 1700000000;
};

} // namespace

TEST(WebPageAddress, RemotePagesBypassCaches)
{
    EXPECT_EQ(PageWebView::loadAddress("/data/app/terms.html", 42), "/data/app/terms.html");
    EXPECT_EQ(PageWebView::loadAddress("https://example.com/news/index.html", 42),
              "https://example.com/news/index.html?date=42");
    EXPECT_EQ(PageWebView::loadAddress("http://127.0.0.1:8080/content/GDTNews/index.html", 7),
              "http://127.0.0.1:8080/content/GDTNews/index.html?date=7");
}

// A pushed page counts the notices as read, loads its page and its home button loads it anew;
// two quick taps on back pop only this page, and its web view goes with it.
TEST_F(WebPageTest, NewsPageReloadsAndPopsOnce)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->showInfo = true;
    const std::string news = server->url("/content/GDTNews/index.html");
    Director::shared().pushScene(Scene::create());
    Director::shared().pushScene(PageWebView::sceneWithHTML(news, true));
    driver.advanceFrames(1);
    ASSERT_EQ(Director::shared().sceneStackSize(), 3u);
    EXPECT_FALSE(config->showInfo);
    EXPECT_NE(FileUtils::readFileAt(config->configPath()).find("\"showInfo\": false"), std::string::npos);

    WebView* view = shownWebView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->address(), news + "?date=1700000000");
    ASSERT_TRUE(playUntil([&] { return !view->isLoading(); }));
    EXPECT_FALSE(view->page().text.empty());

    now += 5;
    ASSERT_TRUE(driver.tapFrame("GDT_select_home.png"));
    EXPECT_EQ(view->address(), news + "?date=1700000005");

    // Two touches before the next frame: the scene change waits for that frame.
    const Vec2 back{896, 510};
    auto& touches = TouchDispatcher::shared();
    touches.touchesBegan({{1, back}});
    touches.touchesEnded({{1, back}});
    touches.touchesBegan({{2, back}});
    touches.touchesEnded({{2, back}});
    driver.advanceFrames(2);
    EXPECT_EQ(Director::shared().sceneStackSize(), 2u);
    EXPECT_EQ(shownWebView(), nullptr);
}

// Without the home button a local page is loaded as a file, and the hidden button does nothing.
TEST_F(WebPageTest, LocalPageWithoutHomeButton)
{
    const std::string terms = FileUtils::shared().fullPathForFilename("terms.html");
    Director::shared().pushScene(PageWebView::sceneWithHTML(terms, false));
    driver.advanceFrames(1);
    WebView* view = shownWebView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->address(), terms);
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(driver.isFrameVisible("GDT_select_home.png"));
    EXPECT_TRUE(driver.isFrameVisible("GDT_select_back.png"));
}
