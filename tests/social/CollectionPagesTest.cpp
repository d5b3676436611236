/*
 * Drives the item, background and album pages against the test server. A test writes what the
 * player owns straight into the server's database, logs in with playAs(), opens the page and then
 * checks the screen, the page's own state and the settings. The list pages take their content from
 * the server when they open, so rows have to be written before that.
 */
#include "tests/social/SocialFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "main/MainLayer.h"
#include "main/PageHome.h"
#include "social/PageAlbum.h"
#include "social/PageBackground.h"
#include "social/PageItem.h"
#include "state/GlobalConfig.h"
#include "script/StoryRoutes.h"
#include "widgets/ScrollNode.h"

using namespace engine;

namespace {

class CollectionPagesTest : public SocialTest {
protected:
    void SetUp() override
    {
        SocialTest::SetUp();
        GlobalConfig* config = GlobalConfig::sharedObject();
        // GlobalConfig is one shared object, so a background chosen in an earlier test would still
        // be set here. Saving writes the cleared values out as well.
        config->backgroundImage.clear();
        config->backgroundParticle.clear();
        config->backgroundAvator = true;
        config->saveObject();
    }
    void giveItem(const Player& player, int id, int count)
    {
        const int64_t owner = accountRow(player);
        inDatabase([&](server::Session& db) {
            db.run("INSERT INTO items (account_id, item_id, count) VALUES ($1, $2, $3)", {owner, id, count});
        });
    }
    // Goes past the server's commands, so a page that is already open does not learn of the new
    // row.
    void unlockBackground(const Player& player, int id)
    {
        const int64_t owner = accountRow(player);
        inDatabase([&](server::Session& db) {
            db.run("INSERT INTO unlocked_backgrounds (account_id, background_id) VALUES ($1, $2)", {owner, id});
        });
    }
    // The mark is a child of each cell, and only its visibility tells the chosen one. A null cell
    // counts as not selected.
    static bool selected(Node* cell) { return cell && cell->childByTag(PageBackground::kSelectedTag)->isVisible(); }
};

TEST_F(CollectionPagesTest, AnItemWithoutAnIconShowsItsTexts)
{
    const Player me = newPlayer("たろう");
    giveItem(me, 301, 2);
    giveItem(me, 4, 12);
    playAs(me);
    auto* page = open<PageItem>(MainLayer::kPageItem);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->items().size(), 2u);
    EXPECT_TRUE(showsText("古い手紙")) << driver.describeScreen();
    EXPECT_TRUE(driver.isTextVisible("差出人の分からない手紙"));
    EXPECT_TRUE(driver.isTextVisible("ガチャコイン"));
    EXPECT_TRUE(driver.isFrameVisible("present_icon_item_gacha_coin.png"));
    Node* letter = page->list()->childByTag(0); // listed by item number: the letter (4) before the coin (301)
    ASSERT_NE(letter, nullptr);
    // The count is drawn with digit pictures, so it is read from image names; a text search would
    // not find it.
    EXPECT_EQ(digitsOf(letter, "border_red_"), "12");
    // An item without an icon must leave the picture out, not show that of another item.
    for (Node* child : letter->children()) EXPECT_EQ(child->displayedImageName().find("present_icon_"), std::string::npos);
}

TEST_F(CollectionPagesTest, BackgroundsAndTheCharacterSwitch)
{
    const Player me = newPlayer("たろう");
    playAs(me);
    GlobalConfig* config = GlobalConfig::sharedObject();
    auto* page = open<PageBackground>(MainLayer::kPageBackground);
    ASSERT_NE(page, nullptr);
    // The entries come with the server's reply, so they may be read only from this state on.
    ASSERT_TRUE(settles([&] { return page->state() == 1; }));
    // The built-in background needs no row in the database: a new player has it and nothing else.
    ASSERT_EQ(page->entries().size(), 1u);
    EXPECT_TRUE(driver.isTextVisible(PageBackground::kBuiltInName));
    EXPECT_TRUE(selected(page->list()->childByTag(0)));
    // SetUp left this empty, so the built-in choice has been filled in since.
    EXPECT_EQ(config->backgroundImage, "base_title");

    // The character switch twice: tint and setting back where they were, saved each time.
    for (bool shown : {false, true}) {
        ASSERT_TRUE(driver.tapFrame("background_avator.png"));
        driver.advanceFrames(1);
        EXPECT_EQ(config->backgroundAvator, shown);
        // Half brightness (128) marks the switch as off, full brightness (255) as on.
        EXPECT_EQ(page->characterSwitch()->color().r, shown ? 255 : 128);
        // Looks into the settings' text too, as the member alone would not show that the change
        // was written out.
        EXPECT_NE(config->configText().find(shown ? "\"backgroundAvator\": true" : "\"backgroundAvator\": false"),
                  std::string::npos);
    }

    unlockBackground(me, 1001);
    // Leaving for the home page makes the next open() build a new page that asks the server again.
    // The old pointer must not be used after this.
    openPage(MainLayer::kPageHome);
    page = open<PageBackground>(MainLayer::kPageBackground);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settles([&] { return page->state() == 1; }));
    ASSERT_EQ(page->entries().size(), 2u);
    ASSERT_TRUE(showsText("森の入口"));
    tapNode(page->list()->childByTag(1));
    driver.advanceFrames(1);
    EXPECT_EQ(config->backgroundImage, "bg_home_forest");
    EXPECT_EQ(config->backgroundParticle, "home_leaves.plist");
    EXPECT_NE(config->configText().find("bg_home_forest"), std::string::npos);
    EXPECT_TRUE(selected(page->list()->childByTag(1)));
    EXPECT_FALSE(selected(page->list()->childByTag(0)));

    ASSERT_TRUE(driver.tapFrame("GDT_select_home.png"));
    ASSERT_TRUE(settles([] {
        MainLayer* layer = MainLayer::sharedObject();
        // The page number alone is not enough: the contents are read below, so the change has to
        // be over.
        return layer->currentPageNumber() == MainLayer::kPageHome && !layer->isChanging();
    }));
    Node* home = MainLayer::sharedObject()->getMenuContents();
    Node* background = home->childByTag(PageHome::kBackgroundTag);
    ASSERT_NE(background, nullptr);
    EXPECT_NE(background->displayedImageName().find("bg_home_forest.png"), std::string::npos);
    EXPECT_NE(background->childByTag(PageHome::kParticleTag), nullptr) << "the leaves fall";
}

TEST_F(CollectionPagesTest, ALockedStoryDoesNotReactAnOpenOnePlaysAndReturns)
{
    // The album's story is played through these routes, so they are set up before the page opens.
    StoryRoutes::install();
    const Player me = newPlayer("たろう");
    playAs(me);
    auto* album = open<PageAlbum>(MainLayer::kPageAlbum);
    ASSERT_NE(album, nullptr);
    ASSERT_TRUE(settles([&] { return album->isReady(); }));
    ASSERT_TRUE(showsText("はじまりの物語")) << driver.describeScreen();
    // The album explains itself the first time.
    ASSERT_TRUE(showsText("閉じる"));
    ASSERT_TRUE(driver.tapText("閉じる"));
    // Gives the explanation time to close, as it would otherwise take the tap meant for the list.
    driver.advanceTime(0.6);
    Node* first = album->list()->childByTag(0);
    ASSERT_NE(first, nullptr);
    // Both counts use the same digit pictures and are told apart by position: the total stands
    // from 570 on, the open stories before it.
    EXPECT_EQ(digitsOf(first, "training_num_", 570), "2") << "stories";
    EXPECT_EQ(digitsOf(first, "training_num_", 0, 570), "1") << "open stories";
    // From here the same list holds the stories of this chapter, so the nodes taken from it before
    // are out of date.
    tapNode(first);
    ASSERT_TRUE(showsText("旅立ちの朝")) << album->albumPage() << driver.describeScreen();
    EXPECT_EQ(album->albumPage(), 0);
    EXPECT_TRUE(driver.isFrameVisible("album_lock.png"));
    EXPECT_FALSE(driver.isTextVisible("城門の影")) << "a locked story shows no title";

    Node* locked = nullptr;
    // Open rows are tagged with their index, locked ones share this tag. The sample has two
    // stories with one open, so just one row matches.
    for (Node* row : album->list()->children())
        if (row->tag() == PageAlbum::kLockedTag) locked = row;
    tapNode(locked);
    driver.advanceTime(1);
    EXPECT_EQ(MainLayer::sharedObject() ? MainLayer::sharedObject()->getMenuContents() : nullptr, album);

    tapNode(album->list()->childByTag(0));
    ASSERT_TRUE(settles([] { return findKind(Director::shared().runningScene(), "ScriptLayer") != nullptr; }, 5))
        << driver.describeScreen();
    // Played through: the text advances on taps and the choice takes its first answer.
    for (int i = 0; i < 400; ++i) {
        // Fetched anew in each round, because the main layer can be missing while the story plays.
        // The loop ends when the script is gone and the album has settled; 400 rounds of 0.3
        // seconds are the limit.
        MainLayer* layer = MainLayer::sharedObject();
        if (!findKind(Director::shared().runningScene(), "ScriptLayer") && layer &&
            layer->currentPageNumber() == MainLayer::kPageAlbum && !layer->isChanging())
            break;
        if (driver.isTextVisible("行こう")) {
            driver.tapText("行こう");
        } else {
            // A tap away from the answers moves the text on.
            driver.tap({480, 200});
        }
        driver.advanceTime(0.3);
        waitIdle();
    }
    MainLayer* layer = MainLayer::sharedObject();
    ASSERT_NE(layer, nullptr) << driver.describeScreen();
    ASSERT_EQ(layer->currentPageNumber(), MainLayer::kPageAlbum) << driver.describeScreen();
    // Coming back may build a new album, so the old pointer is not used again.
    auto* back = dynamic_cast<PageAlbum*>(layer->getMenuContents());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(settles([&] { return back->isReady(); }));
    // The player returns to the stories of the chapter he left, not to the list of chapters.
    EXPECT_EQ(back->albumPage(), 0);
    EXPECT_TRUE(showsText("旅立ちの朝")) << driver.describeScreen();
}

} // namespace
