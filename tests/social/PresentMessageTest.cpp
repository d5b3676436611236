/*
 * Plays the present box and the support message page as a player would: every test creates a
 * player, logs in with playAs, opens a page by number and taps it by text, frame or node tag.
 * Results are compared across the page object, the shared GlobalConfig, the screen and, for
 * presents, a fresh server reply. The two fixtures add page openers and small look-ups to
 * SocialTest, which registers the pages. Server-side data such as support threads goes into the
 * database before the page opens, and a window opened by a tap is closed before the next step on
 * the page.
 */
#include "tests/social/SocialFixture.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Settings.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "net/GdtHttpRequest.h"
#include "platform/SystemOpener.h"
#include "platform/WebView.h"
#include "social/PageMessage.h"
#include "social/PagePresent.h"
#include "state/GlobalConfig.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

class PresentPageTest : public SocialTest {
protected:
    PagePresent* box() { return open<PagePresent>(MainLayer::kPagePresent); }
    // Yields 1 or 0 for the badge's presence, not the number written on it. A missing menu also
    // gives 0.
    int presentBadges() const
    {
        MainMenu* bar = menu();
        return bar && bar->panel()->childByTag(MainMenu::kPresentBadgeTag) ? 1 : 0;
    }
};

TEST_F(PresentPageTest, TakeOneThenAllAndTheBoxEmpties)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    GlobalConfig* config = GlobalConfig::sharedObject();
    // One present goes with the single take, so a start of three or more leaves at least two for
    // take-all to collect together.
    const size_t gifts = config->presents->count();
    ASSERT_GE(gifts, 3u);
    const int keys = config->key;
    PagePresent* page = box();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->presents().size(), gifts);
    // The first present has to be a key, because the check after taking it expects config->key to
    // rise by 10.
    ASSERT_EQ(page->presents()[0]->kind, "key");
    EXPECT_TRUE(showsText(page->presents()[0]->message));

    // Rows are tagged by their index in presents(), so tag 0 is the key present checked above; the
    // take button is a child of that row.
    tapNode(page->list()->childByTag(0)->childByTag(PagePresent::kTakeTag));
    EXPECT_TRUE(showsText(PagePresent::kReceived)) << driver.describeScreen();
    EXPECT_EQ(config->key, keys + 10);
    EXPECT_EQ(page->presents().size(), gifts - 1);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);

    ASSERT_TRUE(driver.tapFrame("present_allget.png"));
    EXPECT_TRUE(showsText(PagePresent::kReceived)) << driver.describeScreen();
    EXPECT_TRUE(page->presents().empty());
    EXPECT_EQ(config->presents->count(), 0u);
    EXPECT_EQ(driver.findByFrame("present_accept.png"), nullptr);
    EXPECT_EQ(presentBadges(), 0);
    // Asks the server again, so the box is shown to be empty there too and not just in the
    // client's copy.
    EXPECT_EQ(api("home", me)["presents"].Size(), 0u);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);

    // An empty box: take-all sends nothing.
    ASSERT_TRUE(driver.tapFrame("present_allget.png"));
    // Two frames let the tap take effect; a request started by it would show up as an active
    // worker.
    driver.advanceFrames(2);
    EXPECT_EQ(GdtHttpRequest::activeWorkers(), 0);
    EXPECT_FALSE(driver.isTextVisible(PagePresent::kReceived));
}

TEST_F(PresentPageTest, APresentThatCompletesAQuestShowsItThenTheLottery)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    MainSceneTest::registerProbes({MainLayer::kPageGacha});
    PagePresent* page = box();
    ASSERT_NE(page, nullptr);
    // The canned reply completes a quest at once, without the player having to meet any quest
    // condition on the server.
    ASSERT_TRUE(server->canned("presentGet", R"({"success": true, "presents": [], "questComplete": ["クエスト「はじめての受け取り」を達成しました"]})"));
    ASSERT_TRUE(driver.tapFrame("present_accept.png"));
    EXPECT_TRUE(showsText("クエストクリア！")) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("はじめての受け取り"));
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    // Closing the quest window opens the lottery page.
    EXPECT_TRUE(settles([] { return MainLayer::sharedObject()->currentPageNumber() == MainLayer::kPageGacha; }, 5))
        << driver.describeScreen();
}

class MessagePageTest : public SocialTest {
protected:
    // Writes a thread with one operator message straight into the database and returns the
    // generated id, which the page uses as the tag of the thread's row.
    int64_t addThread(const Player& player, const std::string& title, const std::string& text, bool unread)
    {
        int64_t thread = 0;
        const int64_t owner = accountRow(player);
        inDatabase([&](server::Session& db) {
            thread = db.query("INSERT INTO support_threads (account_id, title, created_at) VALUES ($1, $2, 1766534400) RETURNING id",
                              {owner, title})[0]
                         .integer(0);
            db.run("INSERT INTO support_messages (thread_id, from_operator, body, unread, created_at) VALUES ($1, 1, $2, $3, 1766534400)",
                   {thread, text, unread ? 1 : 0});
        });
        return thread;
    }
    PageMessage* messages() { return open<PageMessage>(MainLayer::kPageMessage); }
    // Fetches the view anew on each poll, because it may be null or hidden until the page has
    // something to show.
    bool webShows(PageMessage* page, const std::string& text)
    {
        return settles([&] {
            WebView* view = page->webView();
            return view && view->isVisible() && view->page().text.find(text) != std::string::npos;
        });
    }
};

TEST_F(MessagePageTest, AnUnreadThreadOpensTheOperatorsTextAsTextAndItsBadgeGoes)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    // Holds a tag, an ampersand and both kinds of quotes. Put into HTML unescaped, the <b> would
    // be taken as markup and vanish from the page text, and the search for the whole string would
    // fail.
    const std::string text = "<b>鍵</b> & \"引用\" 'です'";
    const int64_t thread = addThread(me, "鍵が届かない件", text, true);
    addThread(me, "以前のお問い合わせ", "解決しました。", false);
    PageMessage* page = messages();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(showsText("鍵が届かない件")) << driver.describeScreen();
    Node* row = page->list()->childByTag(static_cast<int>(thread));
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->childByTag(PageMessage::kBadgeTag), nullptr);
    int badges = 0;
    // Goes over all rows: of the two threads just one was added as unread, so the sum must be 1.
    for (Node* each : page->list()->children()) badges += each->childByTag(PageMessage::kBadgeTag) ? 1 : 0;
    EXPECT_EQ(badges, 1) << "a thread without unread messages has no badge";

    ASSERT_TRUE(driver.tapText("鍵が届かない件"));
    EXPECT_TRUE(webShows(page, text)) << (page->webView() ? page->webView()->page().text : "");
    EXPECT_EQ(page->webView()->address(), PageMessage::messageUrl(Settings::shared().apiUrl));

    ASSERT_TRUE(driver.tapFrame("help_all.png"));
    waitIdle();
    // Looks the row up by tag again rather than using the earlier pointer, since the list may have
    // been rebuilt by now.
    EXPECT_TRUE(settles([&] {
        Node* again = page->list()->childByTag(static_cast<int>(thread));
        return again && !again->childByTag(PageMessage::kBadgeTag);
    })) << "viewed, the thread is read";
    EXPECT_FALSE(page->webView()->isVisible());
}

TEST_F(MessagePageTest, NoThreadsFetchTheNewestAndTheMailButtonWritesToSupport)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    std::vector<std::string> opened;
    // Records the last argument, here the mail address, instead of starting a program; true
    // reports a successful launch.
    SystemOpener::setLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    Settings::shared().supportMail = "support@example.com";
    PageMessage* page = messages();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(webShows(page, "メッセージはまだありません。"));

    ASSERT_TRUE(driver.tapFrame("help_mail.png"));
    driver.advanceFrames(2);
    // The launcher refers to the local vector, so it is taken out before that vector goes away.
    SystemOpener::setLauncher({});
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(opened[0].rfind("mailto:support@example.com", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find(me.userId), std::string::npos) << opened[0];
    EXPECT_FALSE(page->webView()->isVisible());
}

} // namespace
