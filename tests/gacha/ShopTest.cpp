/*
 * Opens the shop over the home page and tries its buy buttons, its closing and its menu tab.
 * openShop() returns once the three rows are in and the panel has had time to settle, and its
 * close callback feeds the counter that the closing test reads. Purchases go through the
 * confirmation dialog to the test server, and the reply renews both the keys and the list.
 */
#include "GachaFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "gacha/PageShop.h"
#include "main/MainLayer.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Routes.h"

using namespace engine;

namespace {

class ShopTest : public GachaSceneTest {
protected:
    // The shop opened through the route, as the battle opens it, with its list in.
    PageShop* openShop()
    {
        Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageHome));
        driver.advanceFrames(1);
        EXPECT_TRUE(playUntil([&] { return MainLayer::sharedObject()->menu() != nullptr; }));
        std::string failure;
        EXPECT_TRUE(driver.waitIdle(failure)) << failure;
        // The callback counts closings; the tests expect it when the shop has gone, not when
        // cancel is tapped.
        Node* opened = Routes::openOverlay(Routes::kShop, MainLayer::sharedObject(), 999, [this] { ++closed; });
        EXPECT_NE(opened, nullptr);
        EXPECT_TRUE(playUntil([&] { return shop() && shop()->rows().size() == 3; })) << driver.describeScreen();
        EXPECT_TRUE(driver.waitIdle(failure)) << failure;
        driver.advanceTime(0.4);
        return shop();
    }
    // Rows are indexed from 0 in list order; with the server's own kit, row 2 is the limited pack.
    Node* buyButton(size_t row) { return shop()->rows()[row]->childByTag(PageShop::kBuyTag); }
    // Converted to world coordinates, because taps and touches are given as screen points and not
    // relative to the row.
    Vec2 centre(Node* node) { return node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2}); }
    int closed = 0;
};

} // namespace

TEST_F(ShopTest, PriceEqualToTheKeysBuysAndOneFewerSendsNothing)
{
    startServer(); // 20 keys; the limited pack costs 20
    PageShop* page = openShop();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(driver.isTextVisible("はじめてパック（コイン×20）"));
    EXPECT_TRUE(driver.isFrameVisible("shop_limited.png"));
    EXPECT_EQ(page->items()[2]->price, 20);
    EXPECT_FALSE(page->items()[2]->unlimited);

    // One key fewer on this side: the shop says so and asks the server nothing.
    GlobalConfig::sharedObject()->key = 19;
    // Only the client's count is lowered; the server still holds 20 keys and would have sold the
    // pack, so the refusal must come from this side.
    tapNode(buyButton(2));
    ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed(); }, 2));
    EXPECT_TRUE(driver.isTextVisible("キーが足りません"));
    // A request under way would be found as a node in the running scene; finding none shows that
    // nothing was sent.
    EXPECT_EQ(findKind(Director::shared().runningScene(), "GdtHttpRequest"), nullptr);
    GDTAlert::close();
    driver.advanceFrames(2);

    // Back in step with the server: price 20 against 20 keys is enough, and 0 remain.
    GlobalConfig::sharedObject()->key = 20;
    tapNode(buyButton(2));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("「はじめてパック（コイン×20）」を購入します、よろしいですか？"); }, 2));
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapText("はい"));
    ASSERT_TRUE(playUntil([&] { return driver.isTextVisible("アイテムを購入致しました"); })) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("購入完了"));
    EXPECT_EQ(GlobalConfig::sharedObject()->key, 0);
    // The count is drawn with one sprite per digit, so zero keys still leave one child, the
    // picture of 0.
    ASSERT_EQ(page->keyCount()->childCount(), 1u);
    EXPECT_EQ(page->keyCount()->children()[0]->displayedImageName(), "point_0.png");
    // The limited pack is gone from the list the same reply brought.
    EXPECT_EQ(page->rows().size(), 2u);
    EXPECT_EQ(GlobalConfig::sharedObject()->findItemById(301)->count, 20);
}

TEST_F(ShopTest, DragsBuyNothingAndClosingTakesNoTouches)
{
    startServer();
    PageShop* page = openShop();
    ASSERT_NE(page, nullptr);
    auto& touches = TouchDispatcher::shared();
    const Vec2 at = centre(buyButton(0));
    touches.touchesBegan({{700, at}});
    driver.advanceFrames(1);
    // The finger moves 30 up and returns to its starting point before lifting. The end point alone
    // looks like a tap on the button, so the movement in between has to be what rules it out.
    touches.touchesMoved({{700, at + Vec2{0, 30}}});
    driver.advanceFrames(1);
    touches.touchesMoved({{700, at}});
    touches.touchesEnded({{700, at}});
    driver.advanceFrames(2);
    EXPECT_FALSE(GDTAlert::isDisplayed());

    // Cancel: the panel shrinks; a tap on a row meanwhile does nothing; then the shop answers once.
    ASSERT_TRUE(driver.tapFrame("GDT_cancel.png"));
    // The shop counts as closed at once, though its node stays until the shrinking is over.
    EXPECT_FALSE(page->isOpen());
    driver.advanceTime(0.1);
    driver.tap(centre(buyButton(1)));
    driver.advanceFrames(2);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    // Still 0 while the panel shrinks; it becomes 1 only after the shop has left the scene.
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(playUntil([&] { return shop() == nullptr; }, 2));
    EXPECT_EQ(closed, 1);
}

// The menu bar's shop tab opens the shop over everything.
TEST_F(ShopTest, MenuTabOpensTheShop)
{
    startServer();
    Director::shared().replaceScene(MainLayer::scene(MainLayer::kPageHome));
    driver.advanceFrames(1);
    ASSERT_TRUE(playUntil([&] { return MainLayer::sharedObject()->menu() != nullptr; }));
    std::string failure;
    ASSERT_TRUE(driver.waitIdle(failure)) << failure;
    driver.advanceTime(0.5);
    ASSERT_TRUE(driver.tapFrame("GDT_menu_shop.png"));
    ASSERT_TRUE(playUntil([&] { return shop() && shop()->rows().size() == 3; })) << driver.describeScreen();
    EXPECT_GT(shop()->zOrder(), MainLayer::kMenuZOrder);
}
