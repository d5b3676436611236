#include "MainSceneFixture.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <algorithm>

using namespace engine;

namespace {

// Stands in for the home page: it asks for the user refresh when it is made, as home does.
void registerRefreshingHome()
{
    PageRegistry::registerPage(MainLayer::kPageHome, [](Dictionary* params) -> Node* {
        ProbePage* page = ProbePage::create(MainLayer::kPageHome, params);
        MainLayer::sharedObject()->updateUser();
        return page;
    });
}

// The digits of one currency, read back from the status node: the sprites right of `left`
// up to `right`, ordered by x.
struct Shown {
    std::string digits;
    std::vector<float> xs;
    float scale = 1;
    Color3B color;
};
Shown shownBetween(Node* status, float left, float right)
{
    std::vector<Node*> sprites;
    for (Node* child : status->children())
        if (child->position().x > left && child->position().x <= right) sprites.push_back(child);
    std::sort(sprites.begin(), sprites.end(), [](Node* a, Node* b) { return a->position().x < b->position().x; });
    Shown shown;
    for (Node* sprite : sprites) {
        const std::string name = sprite->displayedImageName();  // "point_7.png"
        if (name.size() > 6) shown.digits += name[6];
        shown.xs.push_back(sprite->position().x);
        shown.scale = sprite->scaleX();
        shown.color = sprite->color();
    }
    return shown;
}

} // namespace

// The first refresh after the title logs in (and makes the account), the next one is "home";
// either way the menu then counts the currencies up to what the server reported.
TEST_F(MainSceneTest, LoginThenHomeAndTheCurrenciesCountUp)
{
    registerRefreshingHome();
    int completions = 0;
    RefPtr<Node> observer(Node::create());
    NotificationCenter::shared().addObserver(observer.get(), [&](Ref*) { ++completions; }, MainLayer::kUpdateUserComplete);
    MainLayer* layer = openMain(MainLayer::kFromTitle);
    ASSERT_TRUE(playUntil([&] { return completions == 1; }));
    GlobalConfig* config = GlobalConfig::sharedObject();
    EXPECT_FALSE(config->userId.empty());  // "login" with no id made the account
    EXPECT_FALSE(layer->isLogin());
    EXPECT_EQ(layer->startTarget(), MainLayer::kPageHome);

    // Home leaves the menu open, without darkening.
    MainMenu* bar = layer->menu();
    EXPECT_EQ(bar->state(), MainMenu::kOpen);
    EXPECT_FALSE(bar->isDimming());
    EXPECT_EQ(bar->selectedTab(), MainMenu::kTabHome);

    // A known change of keys counts up: half-way it is enlarged and tinted, at the end plain.
    config->prevKey = 10;
    config->key = 40;
    config->prevRing = config->ring;
    config->prevRingRainbow = config->ringRainbow;
    layer->updateStatus();
    EXPECT_EQ(shownBetween(bar->statusNode(), 0, 121).digits, "10");
    driver.advanceTime(0.75);
    Shown half = shownBetween(bar->statusNode(), 0, 121);
    EXPECT_EQ(half.digits, "25");
    EXPECT_FLOAT_EQ(half.scale, 1.4f);
    EXPECT_EQ(half.color, (Color3B{128, 255, 128}));
    // The enlarged digits step 12 × 1.4 units, right-aligned at the key's x.
    ASSERT_EQ(half.xs.size(), 2u);
    EXPECT_FLOAT_EQ(half.xs[1], 120.0f);
    EXPECT_FLOAT_EQ(half.xs[0], 120.0f - 16.8f);
    driver.advanceTime(0.8);
    Shown done = shownBetween(bar->statusNode(), 0, 121);
    EXPECT_EQ(done.digits, "40");
    EXPECT_FLOAT_EQ(done.scale, 1.0f);
    EXPECT_EQ(done.xs, (std::vector<float>{108.0f, 120.0f}));
    EXPECT_FALSE(bar->isCountingUp());
    EXPECT_EQ(shownBetween(bar->statusNode(), 121, 260).digits, std::to_string(config->ring));
    EXPECT_EQ(shownBetween(bar->statusNode(), 260, 400).digits, std::to_string(config->ringRainbow));

    // A new main scene (back from a battle) refreshes with "home": the same account answers.
    const std::string account = config->userId;
    openMain(MainLayer::kPageHome);
    ASSERT_TRUE(playUntil([&] { return completions == 2; }));
    EXPECT_EQ(config->userId, account);
    NotificationCenter::shared().removeAllObservers(observer.get());
}

// A refresh the server refuses must not leave the player on a home page that waits for it:
// the error is shown and its button goes back to the title.
TEST_F(MainSceneTest, RefusedLoginShowsTheErrorAndReturnsToTheTitle)
{
    registerRefreshingHome();
    ErrorRestart::setTitleSceneMaker([] {
        Scene* title = Scene::create();
        title->addChild(Label::create("title stand-in", "fonts/MTLmr3m.ttf", 20));
        return title;
    });
    GlobalConfig::sharedObject()->userId = "no-such-player";
    openMain(MainLayer::kFromTitle);
    ASSERT_TRUE(playUntil([&] { return GDTAlert::isDisplayed() && driver.isTextVisible("エラー"); }));
    driver.advanceTime(0.3);
    EXPECT_TRUE(driver.isTextVisible("ユーザー情報が見つかりません。"));
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);
    EXPECT_TRUE(Director::shared().isInTransition());  // the 1-second cross-fade
    driver.advanceTime(0.7);
    EXPECT_FALSE(Director::shared().isInTransition());
    EXPECT_TRUE(driver.isTextVisible("title stand-in"));
    EXPECT_EQ(MainLayer::sharedObject(), nullptr);
}
