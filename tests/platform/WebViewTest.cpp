#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/driver/Driver.h"
#include "engine/driver/SceneQuery.h"
#include "platform/MainThread.h"
#include "platform/SystemOpener.h"
#include "platform/WebView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;
using engine::driver::sceneBounds;
using engine::driver::visibleNodes;
using engine::driver::VisibleNode;
using engine::driver::Driver;

namespace {

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::shared().runWithScene(Scene::create());
        SystemOpener::setLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return true;
        });
        dir = std::filesystem::temp_directory_path() / ("gdt_webview_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (view)
            view->destroy();
        driver.advanceFrames(1);
        Director::shared().end();
        TouchDispatcher::shared().removeAllDelegates();
        AutoreleasePool::drain();
        SystemOpener::setLauncher({});
        std::filesystem::remove_all(dir);
    }
    std::string writePage(const std::string& name, const std::string& html)
    {
        std::ofstream((dir / name).string()) << html;
        return (dir / name).string();
    }
    // Steps frames until the view has its page (the fetch runs on a worker thread).
    void waitForPage()
    {
        for (int i = 0; i < 1000 && view->isLoading(); ++i) {
            driver.advanceFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(view->isLoading());
        driver.advanceFrames(1);
    }

    Driver driver;
    WebView* view = nullptr;
    std::vector<std::string> opened;
    std::filesystem::path dir;
};

} // namespace

// A local page shows its text in the rectangle, placed from the top-left corner, and is gone
// once destroyed.
TEST_F(WebViewTest, LocalPageShowsItsTextUntilDestroyed)
{
    view = WebView::create();
    view->setRect(60, 0, 840, 540);
    view->loadFile(writePage("terms.html", "<h1>利用規約</h1><p>第1条 <b>本規約</b>は<br>適用されます。</p>"));
    driver.advanceFrames(1);
    EXPECT_TRUE(driver.isTextVisible("利用規約"));
    // The bold word is a piece of its own within the paragraph's line.
    EXPECT_TRUE(driver.isTextVisible("第1条 "));
    EXPECT_TRUE(driver.isTextVisible("適用されます。"));
    auto* bold = dynamic_cast<Label*>(driver.findByText("本規約"));
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->isBold());
    EXPECT_EQ(view->position(), Vec2(60, 100));

    view->destroy();
    view = nullptr;
    driver.advanceFrames(1);
    EXPECT_FALSE(driver.isTextVisible("利用規約"));
}

// Headings show larger and bold (h1 > h2 > h3 > text), list items as a bulleted, indented
// list, and <b>/<strong> bold, as read from the driver's dump.
TEST_F(WebViewTest, HeadingsListsAndStrongTextAreStyled)
{
    view = WebView::create();
    view->setRect(0, 0, 840, 600);
    view->loadFile(writePage("styled.html",
                             "<h1>見出し一</h1><h2>見出し二</h2><h3>見出し三</h3><p>本文です。</p>"
                             "<ul><li>項目その一</li><li><strong>強調の項目</strong></li></ul><p><b>太字の段落</b></p>"));
    driver.advanceFrames(1);
    struct Case {
        const char* text;
        bool bold;
    };
    const Case cases[] = {{"見出し一", true}, {"見出し二", true}, {"見出し三", true}, {"本文です。", false},
                          {"項目その一", false}, {"強調の項目", true}, {"太字の段落", true}};
    std::map<std::string, Rect> bounds;
    for (const Case& c : cases) {
        auto* label = dynamic_cast<Label*>(driver.findByText(c.text));
        ASSERT_TRUE(label) << c.text;
        EXPECT_EQ(label->isBold(), c.bold) << c.text;
        bounds[c.text] = sceneBounds(label);
    }
    EXPECT_GT(bounds["見出し一"].size.height, bounds["見出し二"].size.height);
    EXPECT_GT(bounds["見出し二"].size.height, bounds["見出し三"].size.height);
    EXPECT_GT(bounds["見出し三"].size.height, bounds["本文です。"].size.height);
    // Items are indented past a bullet on their line; paragraphs are not.
    EXPECT_GT(bounds["項目その一"].origin.x, bounds["本文です。"].origin.x + 10);
    EXPECT_FLOAT_EQ(bounds["強調の項目"].origin.x, bounds["項目その一"].origin.x);
    EXPECT_FLOAT_EQ(bounds["太字の段落"].origin.x, bounds["本文です。"].origin.x);
    int bullets = 0;
    for (const VisibleNode& node : visibleNodes())
        if (node.node->displayedText() == "・") {
            ++bullets;
            EXPECT_LT(node.bounds.origin.x, bounds["項目その一"].origin.x);
        }
    EXPECT_EQ(bullets, 2);
    // Blocks follow each other down the page.
    EXPECT_GT(bounds["見出し一"].origin.y, bounds["見出し二"].origin.y);
    EXPECT_GT(bounds["項目その一"].origin.y, bounds["強調の項目"].origin.y);
}

// The view follows the scene that is shown, as a platform view floats over the game.
TEST_F(WebViewTest, FollowsThePushedScene)
{
    view = WebView::create();
    view->setRect(0, 0, 400, 300);
    view->loadFile(writePage("a.html", "<p>お知らせ</p>"));
    Director::shared().pushScene(Scene::create());
    driver.advanceFrames(2);
    EXPECT_EQ(view->parent(), Director::shared().runningScene());
    EXPECT_TRUE(driver.isTextVisible("お知らせ"));
}

TEST_F(WebViewTest, MissingFileAndRefusedSchemesShowAMessage)
{
    view = WebView::create();
    view->setRect(0, 0, 400, 300);
    view->loadFile((dir / "none.html").string());
    EXPECT_TRUE(driver.isTextVisible("ページを表示できません"));
    view->loadURL("javascript:alert(1)");
    EXPECT_TRUE(driver.isTextVisible("ページを表示できません"));
}

// Links are listed under the text; a web link opens in the system browser, a link to a
// local page loads it in the view; a drag is not a tap.
TEST_F(WebViewTest, LinksOpenOutsideOrInTheView)
{
    writePage("help.html", "<p>ヘルプの本文</p>");
    view = WebView::create();
    view->setRect(0, 0, 900, 600);
    view->loadFile(writePage("index.html", "<p>最新情報は<a href='https://example.com/news?a=1&amp;b=2'>こちら</a>。"
                                           "<a href=\"help.html\">ヘルプ</a></p>"));
    driver.advanceFrames(1);
    ASSERT_TRUE(driver.tapText("[1] こちら"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/news?a=1&b=2"}));

    Node* link = driver.findByText("[2] ヘルプ");
    ASSERT_NE(link, nullptr);
    Rect at = driver::sceneBounds(link);
    Vec2 centre{at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2};
    driver.drag(centre, centre + Vec2(0, 30), 0.1);
    EXPECT_FALSE(driver.isTextVisible("ヘルプの本文"));

    ASSERT_TRUE(driver.tapText("[2] ヘルプ"));
    EXPECT_TRUE(driver.isTextVisible("ヘルプの本文"));
    EXPECT_EQ(opened.size(), 1u);
}

// A long page scrolls by drag and by wheel, within its length.
TEST_F(WebViewTest, LongPagesScroll)
{
    std::string html;
    for (int i = 1; i <= 40; ++i)
        html += "<p>第" + std::to_string(i) + "段落</p>";
    view = WebView::create();
    view->setRect(0, 0, 600, 300);
    view->loadFile(writePage("long.html", html));
    driver.advanceFrames(1);
    EXPECT_TRUE(driver.isTextVisible("第1段落"));
    EXPECT_FALSE(driver.isTextVisible("第40段落"));

    driver.drag({300, 400}, {300, 600}, 0.2);
    EXPECT_FLOAT_EQ(view->scrollOffset(), 200);
    EXPECT_FALSE(driver.isTextVisible("第1段落"));

    WebView::scrollAt({300, 500}, 1e6f);
    EXPECT_FLOAT_EQ(view->scrollOffset(), view->maxScroll());
    EXPECT_TRUE(driver.isTextVisible("第40段落"));
    WebView::scrollAt({300, 100}, -1e6f);  // outside the view: nothing moves
    EXPECT_FLOAT_EQ(view->scrollOffset(), view->maxScroll());
    view->scrollBy(-1e6f);
    EXPECT_FLOAT_EQ(view->scrollOffset(), 0);
}

// Remote pages come through the fetcher; failures are shown, not swallowed.
TEST_F(WebViewTest, RemotePagesAreFetched)
{
    httplib::Server server;
    server.Get("/news", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<title>News</title><p>メンテナンスのお知らせ</p><a href='/detail'>詳細</a>", "text/html; charset=utf-8");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/news"); });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    view = WebView::create();
    view->setRect(0, 0, 900, 600);
    view->loadURL(base + "/moved");
    EXPECT_TRUE(driver.isTextVisible("読み込み中"));
    waitForPage();
    EXPECT_TRUE(driver.isTextVisible("メンテナンスのお知らせ"));
    EXPECT_EQ(view->page().title, "News");
    ASSERT_TRUE(driver.tapText("[1] 詳細"));
    EXPECT_EQ(opened, (std::vector<std::string>{base + "/detail"}));

    view->loadURL(base + "/missing");
    waitForPage();
    EXPECT_TRUE(driver.isTextVisible("HTTP 404"));

    server.stop();
    serving.join();
}
