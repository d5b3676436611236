/*
 * Drives the option page and the help page with taps, typed text and drags against a server, then
 * compares the screen, the client's GlobalConfig and the server's answers. The fixture's helpers
 * press the page's buttons, fill in the take-over dialog and search the node tree for a picture or
 * the exchange window. Accounts are created, and their points set where needed, before playAs, so
 * the client starts from the prepared data. Requests and animations take time, so the helpers wait
 * before they return.
 */
#include "tests/main/AccountFixture.h"

#include "engine/Director.h"
#include "engine/TextField.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageHelp.h"
#include "main/PageOption.h"
#include "net/PointChange.h"
#include "main/TutorialWindow.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

class OptionPageTest : public AccountTest {
protected:
    PageOption* options()
    {
        return dynamic_cast<PageOption*>(openPage(MainLayer::kPageOption));
    }
    // The name becomes a picture name: "change" taps option_change.png. The idle wait lets a
    // request finish, the half second lets its dialog come up. A failed ASSERT ends only this
    // helper, not the calling test.
    void tapButton(const std::string& name)
    {
        ASSERT_TRUE(driver.tapFrame("option_" + name + ".png")) << driver.describeScreen();
        waitIdle();
        driver.advanceTime(0.5);
    }
    // Needs the take-over dialog open with both fields empty, because the fields are found by
    // their placeholder texts. That is why the second try of the take-over test does not come
    // through here.
    void takeOver(const std::string& id, const std::string& password)
    {
        ASSERT_TRUE(driver.tapText("タップしてIDを入力")) << driver.describeScreen();
        ASSERT_TRUE(driver.type(id));
        ASSERT_TRUE(driver.tapText("タップしてPasswordを入力"));
        ASSERT_TRUE(driver.type(password));
        ASSERT_TRUE(driver.tapText("引き継ぎ"));
        waitIdle();
        driver.advanceTime(0.5);
    }
    // Whether a picture of that file name shows under the node.
    static bool showsPicture(Node* node, const std::string& file)
    {
        // A null node counts as not showing, so the result of findKind can be passed in unchecked.
        if (!node) return false;
        const std::string shown = node->displayedImageName();
        // Compares the end of the name, so folders before the file name do not matter. The length
        // test comes first because the sizes are unsigned: with a shorter name the subtraction
        // would wrap to a huge position and compare would throw.
        if (node->isVisible() && shown.size() >= file.size() && shown.compare(shown.size() - file.size(), file.size(), file) == 0)
            return true;
        for (Node* child : node->children())
            if (showsPicture(child, file)) return true;
        return false;
    }
    PointChange* pointWindow() const
    {
        return dynamic_cast<PointChange*>(findKind(Director::shared().runningScene(), "PointChange"));
    }
};

TEST_F(OptionPageTest, PasswordDialogShowsTheIdAndThePassword)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    ASSERT_NE(options(), nullptr);
    tapButton("change");
    // This is a second request beside the one behind the dialog, so the comparison holds only if
    // the server gives the same password both times.
    const std::string password = api("getPassword", me)["password"].GetString();
    EXPECT_TRUE(showsText(PageOption::kPasswordTitle)) << driver.describeScreen();
    EXPECT_TRUE(showsText("ID:" + me.userId)) << driver.describeScreen();
    EXPECT_TRUE(showsText("Password:" + password));
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);
    EXPECT_FALSE(driver.isTextVisible("Password:" + password)) << "the password goes with its dialog";

    // A refused request shows the error and goes back to the title.
    ASSERT_TRUE(server->canned("getPassword", R"({"success": false, "error": "ただいま混み合っています"})"));
    tapButton("change");
    EXPECT_TRUE(showsText("ただいま混み合っています")) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("Password:"));
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    EXPECT_TRUE(playUntil([&] { return driver.isTextVisible(kTitleText); })) << driver.describeScreen();
}

TEST_F(OptionPageTest, TakeOverAnotherAccountAfterAWrongPassword)
{
    const Player me = newPlayer("たろう");
    const Player other = newPlayer("じろう");
    const std::string password = api("getPassword", other)["password"].GetString();
    playAs(me);
    PageOption* page = options();
    ASSERT_NE(page, nullptr);

    tapButton("takeover");
    takeOver(other.userId, "wrongpass");
    EXPECT_TRUE(showsText("IDまたはパスワードが違います。")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    // The input comes back with both texts of the first try, the password masked.
    EXPECT_TRUE(settles([] { return GDTAlert::openDialog() && GDTAlert::openDialog()->isInputMode(); }))
        << driver.describeScreen();
    driver.advanceTime(0.4);
    GDTAlert* again = GDTAlert::openDialog();
    ASSERT_NE(again, nullptr) << driver.describeScreen();
    ASSERT_NE(again->field(GDTAlert::kField2Tag), nullptr);
    EXPECT_EQ(again->field(GDTAlert::kField1Tag)->string(), other.userId);
    EXPECT_EQ(again->field(GDTAlert::kField2Tag)->string(), "wrongpass");
    EXPECT_TRUE(again->field(GDTAlert::kField2Tag)->isSecureTextEntry());
    EXPECT_FALSE(driver.isTextVisible("wrongpass"));

    // The second try keeps the ID and types the right password.
    again->field(GDTAlert::kField2Tag)->setString("");
    // With the text cleared, this frame lets the placeholder come back, which is what the next tap
    // looks for.
    driver.advanceFrames(1);
    ASSERT_TRUE(driver.tapText("タップしてPasswordを入力")) << driver.describeScreen();
    ASSERT_TRUE(driver.type(password));
    ASSERT_TRUE(driver.tapText("引き継ぎ"));
    waitIdle();
    driver.advanceTime(0.5);
    EXPECT_TRUE(showsText("データ移行が完了致しました")) << driver.describeScreen();
    // The password kept for refilling the dialog after a refusal is dropped once a take-over
    // succeeds.
    EXPECT_TRUE(page->rememberedPassword().empty());
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    EXPECT_TRUE(playUntil([&] { return driver.isTextVisible(kTitleText); })) << driver.describeScreen();
    EXPECT_EQ(GlobalConfig::sharedObject()->userId, other.userId);
    EXPECT_EQ(GlobalConfig::sharedObject()->userName, other.name);
}

TEST_F(OptionPageTest, NamesOfTwoToEightCharacters)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    ASSERT_NE(options(), nullptr);
    // One and nine characters lie just outside the limits. Characters count, not bytes: in UTF-8
    // these kana take three bytes apiece, so by bytes あ would be 3 and pass, while the accepted
    // テスト would be 9 and fail.
    for (const char* refused : {"あ", "あいうえおかきくけ"}) {
        tapButton("name");
        ASSERT_TRUE(driver.tapText("２〜８文字で名前を入力")) << driver.describeScreen();
        ASSERT_TRUE(driver.type(refused));
        ASSERT_TRUE(driver.tapText("完了"));
        EXPECT_TRUE(showsText("名前は２〜８文字以内で入力して下さい")) << refused;
        ASSERT_TRUE(driver.tapText("ＯＫ"));
        EXPECT_TRUE(settles([] { return GDTAlert::openDialog() == nullptr; }));
        // The half second gives a dialog time to come back, so the check below shows that this
        // refusal leaves the input closed, unlike a refused take-over.
        driver.advanceTime(0.5);
        EXPECT_EQ(GDTAlert::openDialog(), nullptr) << "the input is not reopened";
    }
    tapButton("name");
    ASSERT_TRUE(driver.tapText("２〜８文字で名前を入力"));
    ASSERT_TRUE(driver.type("テスト"));
    ASSERT_TRUE(driver.tapText("完了"));
    EXPECT_TRUE(settles([] { return GlobalConfig::sharedObject()->userName == "テスト"; }));
    // Asks the server, so a name changed only in the client would not pass.
    EXPECT_STREQ(api("home", me)["userName"].GetString(), "テスト");
}

TEST_F(OptionPageTest, PointsChangeForKeysAHundredAtATime)
{
    const Player me = newPlayer("たろう");
    inDatabase([&](server::Session& db) { db.run("UPDATE accounts SET point = 250 WHERE user_id = $1", {me.userId}); });
    playAs(me);
    ASSERT_NE(options(), nullptr);
    const int keys = GlobalConfig::sharedObject()->key;
    tapButton("point");
    PointChange* window = pointWindow();
    ASSERT_NE(window, nullptr);
    // The window's children are taken by position: 4 holds the player's own points, 5 the chosen
    // points and the keys for them. A new child put in before them shifts these indexes.
    EXPECT_EQ(digitsOf(window->window()->children()[4], "option_point_"), "250");
    // From 0 the taps give 100, then 200. A third step would need 300 of the 250 points, so the
    // button shows its disabled picture by then, and tapping that must leave 200.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(driver.tapFrame(i < 2 ? "option_point_plus.png" : "option_point_plus_disabled.png"))
            << i << driver.describeScreen();
    }
    Node* exchange = window->window()->children()[5];
    // Both numbers sit in the same node, so the ranges split it at 400: points before it, keys
    // after.
    EXPECT_EQ(digitsOf(exchange, "option_point_", 0, 400), "200");
    EXPECT_EQ(digitsOf(exchange, "option_point_", 400), "88");
    EXPECT_TRUE(driver.isFrameVisible("option_point_plus_disabled.png"));

    ASSERT_TRUE(driver.tapFrame("option_point_change.png"));
    driver.advanceTime(0.5);
    EXPECT_TRUE(showsText("200ポイントを鍵88個に交換します\nよろしいですか？")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("交換"));
    waitIdle();
    driver.advanceTime(0.5);
    EXPECT_TRUE(showsText("ポイントを交換致しました。")) << driver.describeScreen();
    // Compared with the count read before the exchange, as the account may already hold keys.
    EXPECT_EQ(GlobalConfig::sharedObject()->key, keys + 88);
    EXPECT_EQ(GlobalConfig::sharedObject()->point, 50);
    EXPECT_EQ(digitsOf(window->window()->children()[4], "option_point_"), "50");
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);
    // Below 100 points nothing can be chosen.
    EXPECT_TRUE(driver.isFrameVisible("option_point_plus_disabled.png"));
    EXPECT_TRUE(driver.isFrameVisible("option_point_change_disabled.png"));
    ASSERT_TRUE(driver.tapFrame("option_point_plus_disabled.png"));
    EXPECT_EQ(window->pointsToExchange(), 0);
    ASSERT_TRUE(driver.tapFrame("option_point_cancel.png"));
    EXPECT_TRUE(playUntil([&] { return pointWindow() == nullptr; }));
}

// Back from the terms page the menu bar is as the page left it, closed: the first tap on the
// page reaches the page instead of closing a menu that does not show.
TEST_F(OptionPageTest, BackFromTheTermsTheFirstTapReachesThePage)
{
    const Player me = newPlayer("たろう");
    inDatabase([&](server::Session& db) { db.run("UPDATE accounts SET point = 250 WHERE user_id = $1", {me.userId}); });
    playAs(me);
    ASSERT_NE(options(), nullptr);
    tapButton("rule");
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png")) << driver.describeScreen();
    waitIdle();
    driver.advanceTime(0.5);
    ASSERT_NE(dynamic_cast<PageOption*>(MainLayer::sharedObject()->getMenuContents()), nullptr);
    EXPECT_EQ(MainLayer::sharedObject()->menu()->state(), MainMenu::kClosed);
    tapButton("point");
    EXPECT_NE(pointWindow(), nullptr) << driver.describeScreen();
}

TEST_F(OptionPageTest, EveryHelpTopicReplaysItsTutorialAndADragOpensNothing)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    auto* help = dynamic_cast<PageHelp*>(openPage(MainLayer::kPageHelp));
    ASSERT_NE(help, nullptr);
    const auto& topics = PageHelp::topicTable();
    ASSERT_EQ(topics.size(), 34u);
    for (size_t i = 0; i < topics.size(); ++i) {
        // Scrolled so that the row sits in the middle of the screen.
        Node* row = help->list()->childByTag(static_cast<int>(i));
        ASSERT_NE(row, nullptr);
        // A row at y 1000 in the list moves the list to -680, which puts the row at 320 in the
        // list's parent.
        help->list()->setPosition({0, 320 - row->position().y});
        driver.advanceFrames(1);
        // Some titles contain others: the row is tapped where it shows, after its title is seen.
        ASSERT_TRUE(driver.isTextVisible(topics[i].first)) << topics[i].first << driver.describeScreen();
        driver.tap(row->convertToWorldSpace({row->contentSize().width / 2, row->contentSize().height / 2}));
        driver.advanceTime(0.5);
        // front needs at least one page, so a topic's key must be one that pagesForKey knows; for
        // an unknown key the list is empty.
        const std::string firstPage = TutorialWindow::pagesForKey(topics[i].second).front();
        EXPECT_TRUE(showsPicture(findKind(Director::shared().runningScene(), "TutorialWindow"), firstPage))
            << topics[i].second << driver.describeScreen();
        ASSERT_TRUE(driver.tapText("閉じる")) << topics[i].second << driver.describeScreen();
        driver.advanceTime(0.6);
    }
    Node* first = help->list()->childByTag(0);
    help->list()->setPosition({0, 320 - first->position().y});
    driver.advanceFrames(1);
    const Vec2 at = first->convertToWorldSpace({first->contentSize().width / 2, first->contentSize().height / 2});
    // Starts at the row's centre, where a tap would open the window; only the 30 units of movement
    // make it a drag.
    driver.drag(at, at + Vec2{0, 30}, 0.3);
    driver.advanceTime(0.5);
    EXPECT_EQ(findKind(Director::shared().runningScene(), "TutorialWindow"), nullptr);
}

} // namespace
