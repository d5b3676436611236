#include "MainSceneFixture.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/LayerColor.h"
#include "engine/MenuItem.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <algorithm>

using namespace engine;

namespace {

std::vector<int> panelTags(MainMenu* bar)
{
    std::vector<int> tags;
    for (Node* button : bar->panelButtons()) tags.push_back(button->tag());
    return tags;
}

// The badge's digits as text, and where the last one sits.
std::string badgeDigits(Node* badge, Vec2& last)
{
    float maxX = -1e9f;
    std::vector<std::pair<float, char>> found;
    for (Node* child : badge->children()) {
        const std::string name = child->displayedImageName();
        if (name.size() > 6) found.emplace_back(child->position().x, name[6]);
        if (child->position().x > maxX) {
            maxX = child->position().x;
            last = child->position();
        }
    }
    std::sort(found.begin(), found.end());
    std::string digits;
    for (auto& [x, c] : found) digits += c;
    return digits;
}

// The badge with `tag` shows `digits` (none when empty) at `at`, its last digit at `last`.
void expectBadge(MainMenu* bar, int tag, const std::string& digits, Vec2 at, Vec2 last)
{
    Node* badge = bar->panel()->childByTag(tag);
    if (digits.empty()) {
        EXPECT_EQ(badge, nullptr);
        return;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->position(), at);
    Vec2 shownLast;
    EXPECT_EQ(badgeDigits(badge, shownLast), digits);
    EXPECT_EQ(shownLast, last);
}

} // namespace

// A player's way through the bar: tabs change the panel, panel buttons switch pages, the menu
// button and (away from home) a touch beside the menu close it, home leaves other touches alone.
TEST_F(MainSceneTest, TabsPanelsAndOpeningAndClosingTheMenu)
{
    registerProbes({500, 900, 1200});
    GlobalConfig::sharedObject()->avators->clear();
    MainLayer* layer = openMain(MainLayer::kPageHome);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));
    MainMenu* bar = layer->menu();
    driver.advanceTime(0.4);
    EXPECT_EQ(bar->state(), MainMenu::kOpen);
    EXPECT_EQ(panelTags(bar), (std::vector<int>{10000, 10002, 10001, 10003}));

    // The news button shows the news page over the main scene.
    ASSERT_TRUE(driver.tapFrame("GDT_menu_info.png"));
    driver.advanceFrames(2);
    EXPECT_NE(findKind(Director::shared().runningScene(), "PageWebView"), nullptr);
    Director::shared().popScene();
    driver.advanceFrames(2);
    ASSERT_EQ(MainLayer::sharedObject(), layer);
    EXPECT_EQ(findKind(Director::shared().runningScene(), "PageWebView"), nullptr);

    // Home: a touch beside the menu is not the bar's, even with the menu open.
    driver.tap({480, 560});
    EXPECT_EQ(bar->state(), MainMenu::kOpen);

    ASSERT_TRUE(driver.tapFrame("GDT_menu_party.png"));
    EXPECT_EQ(bar->selectedTab(), MainMenu::kTabParty);
    EXPECT_EQ(panelTags(bar), (std::vector<int>{10100, 10101, 10102, 10103, 10104, 10105}));
    EXPECT_EQ(page()->number, 500);  // a tab with a panel does not switch pages
    Node* training = bar->panelButtons()[0];
    bar->selectedMenu(MainMenu::kTabParty);  // selected already: the panel stays as it is
    EXPECT_EQ(bar->panelButtons()[0], training);

    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapFrame("GDT_menu_training.png"));
    driver.advanceTime(0.4);
    EXPECT_EQ(page()->number, 1200);
    EXPECT_EQ(bar->state(), MainMenu::kClosed);
    EXPECT_TRUE(bar->isDimming());
    EXPECT_EQ(bar->dimLayer()->opacity(), 0);
    EXPECT_FLOAT_EQ(bar->tabBar()->position().y, -75);

    ASSERT_TRUE(driver.tapFrame("GDT_menu.png"));
    driver.advanceTime(0.4);
    EXPECT_EQ(bar->state(), MainMenu::kOpen);
    EXPECT_EQ(bar->dimLayer()->opacity(), MainMenu::kDimOpacity);
    EXPECT_FLOAT_EQ(bar->tabBar()->position().y, 0);
    // Away from home a touch beside the menu closes it and does not reach the page.
    driver.tap({480, 560});
    driver.advanceTime(0.4);
    EXPECT_EQ(bar->state(), MainMenu::kClosed);
    EXPECT_EQ(bar->dimLayer()->opacity(), 0);

    // Stories need a character: the dialog says so and leads to the lottery.
    ASSERT_TRUE(driver.tapFrame("GDT_menu.png"));
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapFrame("GDT_menu_battle.png"));
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapFrame("GDT_menu_story.png"));
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.isTextVisible("先にガチャでキャラクターを入手してね！"));
    EXPECT_TRUE(driver.isTextVisible("確認"));
    EXPECT_EQ(page()->number, 1200);
    ASSERT_TRUE(driver.tapText("OK"));
    driver.advanceTime(0.8);
    EXPECT_EQ(page()->number, 900);
    EXPECT_EQ(bar->selectedTab(), MainMenu::kTabGacha);

    // The home tab brings back home with the menu open and nothing darkened.
    ASSERT_TRUE(driver.tapFrame("GDT_menu.png"));
    driver.advanceTime(0.4);
    ASSERT_TRUE(driver.tapFrame("GDT_menu_home.png"));
    driver.advanceTime(0.4);
    EXPECT_EQ(page()->number, 500);
    EXPECT_EQ(bar->state(), MainMenu::kOpen);
    EXPECT_FALSE(bar->isDimming());
    EXPECT_EQ(bar->dimLayer()->opacity(), 0);
    EXPECT_EQ(bar->panel()->opacity(), 255);
    EXPECT_EQ(panelTags(bar), (std::vector<int>{10000, 10002, 10001, 10003}));
}

TEST_F(MainSceneTest, PresentAndFriendBadges)
{
    registerProbes({500});
    MainLayer* layer = openMain(MainLayer::kPageHome);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));
    MainMenu* bar = layer->menu();
    GlobalConfig* config = GlobalConfig::sharedObject();

    struct Case {
        int presents;
        const char* digits;  // "" = no badge
        Vec2 last;
    };
    for (const Case& c : {Case{150, "99", {24, 29}}, Case{5, "5", {18, 29}}, Case{10, "10", {24, 29}}, Case{0, "", {}}}) {
        SCOPED_TRACE(c.presents);
        config->presents->clear();
        for (int i = 0; i < c.presents; ++i) config->presents->add(Array::create());
        bar->updatePresentCount();
        expectBadge(bar, MainMenu::kPresentBadgeTag, c.digits, {960 - 150, 195}, c.last);
    }

    struct FriendCase {
        int elements;  // of `friends`
        int requests;  // in its third element
        const char* digits;
    };
    for (const FriendCase& c : {FriendCase{2, 0, ""}, FriendCase{3, 0, ""}, FriendCase{3, 3, "3"}, FriendCase{4, 120, "99"}}) {
        SCOPED_TRACE(std::to_string(c.elements) + " elements, " + std::to_string(c.requests) + " requests");
        config->friends->clear();
        for (int i = 0; i < c.elements; ++i) {
            Array* part = Array::create();
            if (i == 2)
                for (int r = 0; r < c.requests; ++r) part->add(Integer::create(r));
            config->friends->add(part);
        }
        bar->updatePresentCount();
        expectBadge(bar, MainMenu::kFriendBadgeTag, c.digits, {960 - 105, 320}, {24, 29});
    }
}
