/*
 * Feeds the client canned replies that are short, mistyped or empty, and one that comes too late,
 * then checks what the player sees. A test starts the server, cans the reply for one request mode,
 * and drives the gacha page, the draw's result or the shop until it settles. openPage() and
 * drawCanned() carry the common path. drawCanned() opens the page and draws in one go, so the
 * draw's reply has to be canned before it is called.
 */
#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "gacha/GachaResult.h"
#include "gacha/PageGacha.h"
#include "gacha/PageShop.h"
#include "main/MainLayer.h"
#include "widgets/GDTAlert.h"
#include "widgets/Routes.h"

#include <filesystem>
#include <functional>

using namespace engine;

namespace {

std::string fileName(const Node* node)
{
    return node ? std::filesystem::path(node->displayedImageName()).filename().string() : "<none>";
}

// Counts the root and its whole subtree, so a picture used twice counts twice. The root must not
// be null, as its children are read.
int countFrames(const Node* root, const std::string& name)
{
    int found = fileName(root) == name ? 1 : 0;
    for (const Node* child : root->children()) found += countFrames(child, name);
    return found;
}

class HostileReplies : public GachaSceneTest {
protected:
    // The lottery page opened straight from the main layer; true once its list is in (or a
    // dialog stopped it).
    bool openPage()
    {
        Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageGacha));
        driver.advanceFrames(1);
        std::string failure;
        // A dialog ends the wait as well as a ready page, so true does not mean the list arrived;
        // callers that need the list must rule out a dialog themselves.
        return playUntil([&] { return GDTAlert::isDisplayed() || (gachaPage() && gachaPage()->touchState() == PageGacha::kTapsAccepted); }) &&
               driver.waitIdle(failure);
    }
    // A confirmed one-key draw of the first test lottery, answered by whatever is canned.
    bool drawCanned()
    {
        // openPage() is also true when a dialog stopped the page, and such a dialog would be taken
        // below for the draw's confirmation.
        if (!openPage() || GDTAlert::isDisplayed()) return false;
        driver.advanceTime(0.5);
        if (!tapBannerButton("test_new", PageGacha::kOneDrawTag)) return false;
        if (!playUntil([] { return GDTAlert::isDisplayed(); }, 2)) return false;
        driver.advanceTime(0.4);
        // The comma operator lets 0.6 seconds pass once the result is there and still yields true;
        // the && skips that wait if the tap or the result failed.
        return driver.tapText("はい") && playUntil([&] { return result() != nullptr; }) && (driver.advanceTime(0.6), true);
    }
    std::string dialogText() const
    {
        // The placeholder also stands for a dialog that has no message node.
        GDTAlert* open = GDTAlert::openDialog();
        Node* message = open ? open->window()->childByTag(GDTAlert::kMessageTag) : nullptr;
        return message ? message->displayedText() : std::string("<no dialog>");
    }
};

} // namespace

// Replies that break the rules: each shows its fallback instead of reading past an end.
TEST_F(HostileReplies, EachShowsItsFallback)
{
    startServer();
    // The one well-formed entry. Of the three canned beside it, "a" stops after three fields, "b"
    // has the string "1" where a number belongs and "c" has a string in place of the prize array,
    // so exactly one lottery remains.
    const std::string valid = R"(["test_new", 1, "avator", 0, [["avator", "4"]], "rates"])";
    struct Case {
        const char* what;
        const char* mode;
        std::string reply;
        std::function<void()> check;
    };
    // The checks run inside the loop and look up gachaPage() at that moment, so each sees the page
    // of its own case. In the failure cases the string "yes" does not count as success, and the
    // text falls back from message to error to the network error.
    const Case cases[] = {
        {"short and mistyped lottery entries are left out", "gachaData",
         R"({"success": true, "gacha": [)" + valid + R"(, ["a", 1, "avator"], ["b", "1", "avator", 0, [], ""], ["c", 1, "avator", 0, "none", ""]]})",
         [&] {
             ASSERT_NE(gachaPage(), nullptr);
             // Fatal, because the next line indexes the first lottery.
             ASSERT_EQ(gachaPage()->allLotteries().size(), 1u);
             EXPECT_EQ(gachaPage()->allLotteries()[0]->gachaName, "test_new");
             EXPECT_FALSE(GDTAlert::isDisplayed());
         }},
        {"an empty list", "gachaData", R"({"success": true, "gacha": []})",
         [&] {
             ASSERT_NE(gachaPage(), nullptr);
             EXPECT_FLOAT_EQ(gachaPage()->listHeight(), 640);
             EXPECT_TRUE(gachaPage()->shownLotteries().empty());
         }},
        {"a failure's message", "gachaData", R"({"success": false, "message": "メンテナンス中です", "error": "x"})",
         [&] { EXPECT_EQ(dialogText(), "メンテナンス中です"); }},
        {"a failure without message shows its error", "gachaData", R"({"success": "yes", "error": "混雑しています"})",
         [&] { EXPECT_EQ(dialogText(), "混雑しています"); }},
        {"a failure with neither", "gachaData", R"({"success": false})",
         [&] { EXPECT_EQ(dialogText(), "ネットワーク接続エラーが発生しました。"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Canned before the page opens, since opening it is what asks for the list.
        ASSERT_TRUE(server->canned(c.mode, c.reply));
        ASSERT_TRUE(openPage());
        c.check();
        // A dialog left open would satisfy the next openPage() at once, before its own reply was
        // in.
        GDTAlert::close();
    }
}

TEST_F(HostileReplies, StrangeDrawRepliesStageWithDefaults)
{
    startServer();
    // Rarity 0 and 9, an unknown kind, a door and lock without pictures, an unknown mode.
    ASSERT_TRUE(server->canned("gachaStart", R"({"success": true, "gachaMode": "nosuch",
        "jailDat": [[99, 77, true, 0], [2]],
        "gachaResult": [["ring", 10, 0], ["ring", 10, 9], ["mystery", 1, 3], ["item"]]})"));
    ASSERT_TRUE(drawCanned()) << driver.describeScreen();
    GachaResult* shown = result();
    EXPECT_EQ(fileName(shown->leftDoor()), "blank.png");
    EXPECT_EQ(fileName(shown->lock()), "blank.png");
    EXPECT_EQ(countFrames(shown->presentation(), "blank.png"), 4); // both doors, the lock, the speech

    // Skipping goes straight to the prizes, so the second stage entry, [2], is not played in this
    // test.
    tapNode(shown->skipButton());
    struct Prize {
        int stars;
        const char* picture;
    };
    // Stars are held between 1 and 5: rarity 0 shows 1 and rarity 9 shows 5. The unknown kind
    // keeps its 3 stars but has a blank picture, and ["item"], lacking both amount and rarity,
    // gets 1 star and a blank picture.
    for (const Prize& p : {Prize{1, "item_ring.png"}, Prize{5, "item_ring.png"}, Prize{3, "blank.png"}, Prize{1, "blank.png"}}) {
        SCOPED_TRACE(p.picture);
        // The tap that ends each round brings the next prize; the fourth one leads to the summary.
        ASSERT_EQ(shown->state(), GachaResult::kSinglePrizes);
        driver.advanceTime(0.5);
        EXPECT_EQ(countFrames(shown->presentation(), "GDT_star.png"), p.stars);
        EXPECT_NE(countFrames(shown->presentation(), p.picture), 0);
        driver.tap({480, 320});
    }
    ASSERT_TRUE(untilState(GachaResult::kSummary));
    // The cell pictures follow the limited rarity, not the one sent: 0 gives select_1, 9 gives
    // select_5 and 3 stays select_3.
    EXPECT_EQ(fileName(shown->summary()->childByTag(0)), "GDT_select_1.png");
    EXPECT_EQ(fileName(shown->summary()->childByTag(1)), "GDT_select_5.png");
    EXPECT_EQ(fileName(shown->summary()->childByTag(2)), "GDT_select_3.png");
}

TEST_F(HostileReplies, NoStagesOrNoPrizes)
{
    startServer();
    ASSERT_TRUE(server->canned("gachaStart", R"({"success": true, "gachaResult": [["ring", 5, 2]], "jailDat": [],
        "questComplete": ["はじめてのガチャ"]})"));
    ASSERT_TRUE(drawCanned());
    // With an empty jailDat there is no lock to wait for, and the result starts at its only prize.
    EXPECT_EQ(result()->state(), GachaResult::kSinglePrizes);
    driver.tap({480, 320});
    ASSERT_TRUE(untilState(GachaResult::kSummary));
    // A completed quest is told over the summary.
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("はじめてのガチャ"); }, 3)) << driver.describeScreen();
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);
    // The result must be gone before the next draw, because drawCanned() takes any result it finds
    // for the new one.
    tapNode(result()->endButton());
    ASSERT_TRUE(playUntil([&] { return result() == nullptr; }));

    ASSERT_TRUE(server->canned("gachaStart", R"({"success": true, "gachaResult": [], "jailDat": "none"})"));
    ASSERT_TRUE(drawCanned());
    // A jailDat that is not an array counts as no stages, and with no prizes either the result
    // opens on the summary.
    EXPECT_EQ(result()->state(), GachaResult::kSummary);
    tapNode(result()->endButton());
    ASSERT_TRUE(playUntil([&] { return result() == nullptr; }));

    // A short stage entry takes the defaults for what it lacks: lock 1, shut.
    ASSERT_TRUE(server->canned("gachaStart", R"({"success": true, "gachaResult": [["ring", 5, 2]], "jailDat": [[2], [3, 2, true, 0]]})"));
    ASSERT_TRUE(drawCanned());
    // The single field of [2] picks door 2; the lock falls back to 1.
    EXPECT_EQ(fileName(result()->leftDoor()), "gacha_jail_2.png");
    EXPECT_EQ(fileName(result()->lock()), "gacha_lock_1.png");
    tapNode(result()->lock());
    // Shut: what follows it is not staged.
    ASSERT_TRUE(untilState(GachaResult::kSinglePrizes));
}

TEST_F(HostileReplies, ShopWithoutItems)
{
    startServer();
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(server->canned("shopItemList", R"({"success": true, "userId": "x", "shopItems": [[1, "a"], [2, "b", "c", "4", true]]})"));
    ASSERT_NE(Routes::openOverlay(Routes::kShop, gachaPage(), 5), nullptr);
    std::string failure;
    // The rows are empty before the reply as well, so the check means something only after
    // waitIdle() has seen the request through.
    ASSERT_TRUE(playUntil([&] { return shop() != nullptr; }) && driver.waitIdle(failure)) << failure;
    EXPECT_TRUE(shop()->rows().empty());
    // Taken away so that the next wait for shop() can only be met by the newly opened one.
    shop()->removeFromParent();
    ASSERT_TRUE(server->canned("shopItemList", R"({"success": true})"));
    ASSERT_NE(Routes::openOverlay(Routes::kShop, gachaPage(), 5), nullptr);
    ASSERT_TRUE(playUntil([&] { return shop() != nullptr; }) && driver.waitIdle(failure)) << failure;
    EXPECT_TRUE(shop()->rows().empty());
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

// A reply that arrives after the page has gone delivers nothing to it.
TEST_F(HostileReplies, ReplyAfterThePageLeftIsDropped)
{
    startServer();
    // Set before the page opens, so that it catches the page's own request.
    ASSERT_TRUE(server->fault("hang", 1, "/gdt", 600));
    Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageGacha));
    // Waits for the page alone and not for idle: the request has to be still under way when the
    // scene is replaced.
    ASSERT_TRUE(playUntil([&] { return gachaPage() != nullptr; }));
    Director::shared().replaceScene(Scene::create());
    std::string failure;
    ASSERT_TRUE(driver.waitIdle(failure)) << failure;
    driver.advanceTime(1);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_EQ(gachaPage(), nullptr);
}
