#include "GachaFixture.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "gacha/PageGacha.h"
#include "gacha/PageShop.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

// An item entry of the player state: [code, 0, image, name, "", description, count, particle].
Array* itemEntry(int code, int count)
{
    Array* entry = Array::create();
    entry->add(Integer::create(code));
    entry->add(Integer::create(0));
    entry->add(String::create("item_gacha_coin"));
    entry->add(String::create("ガチャコイン"));
    entry->add(String::create(""));
    entry->add(String::create(""));
    entry->add(Integer::create(count));
    entry->add(String::create(""));
    return entry;
}

class GachaPaying : public GachaSceneTest {
protected:
    // The centre of a banner's child, in the scene.
    Vec2 centreOf(const std::string& lottery, int tag)
    {
        for (const auto& dat : gachaPage()->shownLotteries()) {
            if (dat->gachaName != lottery) continue;
            Node* child = gachaPage()->list()->childByTag(dat->bannerTag)->childByTag(tag);
            return child->convertToWorldSpace({child->contentSize().width / 2, child->contentSize().height / 2});
        }
        ADD_FAILURE() << "no banner " << lottery;
        return {};
    }
    std::string dialogText() const
    {
        GDTAlert* open = GDTAlert::openDialog();
        Node* message = open ? open->window()->childByTag(GDTAlert::kMessageTag) : nullptr;
        return message ? message->displayedText() : std::string("<no dialog>");
    }
};

} // namespace

// What one tap on a draw button asks, by what the player holds.
TEST_F(GachaPaying, CostsAgainstKeysAndItems)
{
    startServer();
    ASSERT_NE(openGacha(), nullptr);
    GlobalConfig& config = *GlobalConfig::sharedObject();
    struct Case {
        const char* what;
        const char* lottery; // test_new: 1 key; coin: 1 coin (10 for ten)
        int tag;
        int keys;
        std::vector<int> coins; // counts of item entries with the coin's code, in order
        const char* text;
    };
    const Case cases[] = {
        {"keys equal to the cost", "test_new", PageGacha::kTenDrawTag, 9, {}, "キー9個を使用してガチャを回します、\nよろしいですか？"},
        {"one key fewer", "test_new", PageGacha::kTenDrawTag, 8, {}, "キーが足りません、ショップページを開きますか？"},
        {"coins equal to the cost", "coin", PageGacha::kTenDrawTag, 0, {10}, "『ガチャコイン』10個を使用してガチャを回します、\nよろしいですか？"},
        {"one coin fewer", "coin", PageGacha::kTenDrawTag, 0, {9}, "ガチャコインが足りません"},
        {"no coin entry", "coin", PageGacha::kOneDrawTag, 50, {}, "コインが足りません"},
        {"two entries of one code: the last counts", "coin", PageGacha::kOneDrawTag, 0, {0, 1}, "『ガチャコイン』1個を使用してガチャを回します、\nよろしいですか？"},
        {"two entries of one code, the last empty", "coin", PageGacha::kOneDrawTag, 0, {5, 0}, "ガチャコインが足りません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.key = c.keys;
        config.items->clear();
        for (int count : c.coins) config.items->add(itemEntry(301, count));
        if (std::string(c.lottery) == "coin") {
            ASSERT_TRUE(tapBannerButton(c.lottery, c.tag));
        } else {
            driver.tap(centreOf(c.lottery, c.tag));
        }
        ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed(); }, 2));
        EXPECT_EQ(dialogText(), c.text);
        EXPECT_EQ(gachaPage()->drawCount(), c.tag == PageGacha::kTenDrawTag ? 10 : 1);
        GDTAlert::close();
        driver.advanceFrames(2);
    }
    // The stock shown on the coin banner is the last entry's.
    config.items->clear();
    config.items->add(itemEntry(301, 7));
    config.items->add(itemEntry(301, 3));
    gachaPage()->updateItemNum();
    EXPECT_TRUE(driver.isFrameVisible("training_num_3.png"));
    EXPECT_FALSE(driver.isFrameVisible("training_num_7.png"));

    // "はい" to the question about keys opens the shop over the page.
    config.key = 0;
    ASSERT_TRUE(tapBannerButton("test_new", PageGacha::kOneDrawTag));
    ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed(); }, 2));
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapText("はい"));
    ASSERT_TRUE(playUntil([&] { return shop() != nullptr && shop()->isOpen(); }, 2));
    EXPECT_EQ(shop()->parent(), gachaPage());
}

// A touch is a tap while it moves at most 5 units up or down; sideways never makes a drag.
TEST_F(GachaPaying, TapsAndDragsAndTheCurrentTab)
{
    startServer();
    ASSERT_NE(openGacha(), nullptr);
    GlobalConfig::sharedObject()->key = 50;
    struct Case {
        Vec2 move;
        bool asks;
    };
    int id = 900;
    for (const Case& c : {Case{{0, 5}, true}, Case{{0, -5}, true}, Case{{0, 5.01f}, false}, Case{{0, -5.01f}, false},
                          Case{{40, 0}, true}}) {
        SCOPED_TRACE(std::to_string(c.move.x) + "," + std::to_string(c.move.y));
        const Vec2 at = centreOf("test_new", PageGacha::kOneDrawTag);
        auto& touches = TouchDispatcher::shared();
        touches.touchesBegan({{++id, at}});
        driver.advanceFrames(1);
        touches.touchesMoved({{id, at + c.move}});
        driver.advanceFrames(1);
        touches.touchesMoved({{id, at}});
        touches.touchesEnded({{id, at}});
        driver.advanceFrames(2);
        EXPECT_EQ(GDTAlert::isDisplayed(), c.asks);
        GDTAlert::close();
        driver.advanceTime(0.5);
    }
    // The tab of the current category does nothing; another tab lists its own lotteries.
    const std::vector<RefPtr<GachaDat>> before = gachaPage()->shownLotteries();
    driver.tapFrame("gacha_avator.png");
    driver.advanceFrames(2);
    EXPECT_EQ(gachaPage()->shownLotteries(), before);
    ASSERT_TRUE(driver.tapFrame("gacha_weapon.png"));
    driver.advanceFrames(2);
    EXPECT_EQ(gachaPage()->category(), "weapon");
    ASSERT_EQ(gachaPage()->shownLotteries().size(), 1u);
    EXPECT_EQ(gachaPage()->shownLotteries()[0]->gachaName, "weapon");
}

// A new player: home and the character tab only, the first-lottery tutorial, and no stock on
// banners paid with items.
TEST_F(GachaPaying, NewcomerSeesTheCharacterLotteriesAndTheFirstTutorial)
{
    startServer(newcomerKit(3));
    GlobalConfig::sharedObject()->tutorialFlg->remove("firstGacha");
    PageGacha* page = openGacha();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(driver.isFrameVisible("tutorial_firstGacha_1.png")) << driver.describeScreen();
    EXPECT_EQ(page->weaponTab(), nullptr);
    EXPECT_EQ(page->limitedTab(), nullptr);
    for (const auto& dat : page->shownLotteries()) {
        EXPECT_EQ(dat->category, "avator");
        Node* banner = page->list()->childByTag(dat->bannerTag);
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->childByTag(PageGacha::kStockTag), nullptr);
    }
}
