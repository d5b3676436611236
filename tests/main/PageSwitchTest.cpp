#include "MainSceneFixture.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "net/GDTDownloader.h"
#include "state/GlobalConfig.h"

using namespace engine;

// The start page opens with the parameters pages left in GlobalConfig; a switch then
// cross-fades: both pages are on screen for 0.3 seconds, the old one above and fading out.
TEST_F(MainSceneTest, StartPageThenCrossFadeToTheNextPage)
{
    registerProbes({1100, 1200, 1300});
    GlobalConfig::sharedObject()->pageParams->setInt("slot", 2);
    MainLayer* layer = openMain(1100);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));

    EXPECT_EQ(layer->menu(), layer->childByTag(MainLayer::kMenuTag));
    EXPECT_EQ(layer->menu()->zOrder(), MainLayer::kMenuZOrder);
    RefPtr<ProbePage> first(page());
    EXPECT_EQ(first->number, 1100);
    EXPECT_EQ(first->params->getInt("slot"), 2);
    EXPECT_EQ(layer->currentParams()->getInt("slot"), 2);
    EXPECT_EQ(GlobalConfig::sharedObject()->pageParams->count(), 0u);
    EXPECT_EQ(first->completions, 1);
    driver.advanceTime(0.35);
    EXPECT_EQ(first->opacity(), 255);
    // Any page but home darkens behind the menu and closes it.
    EXPECT_TRUE(layer->menu()->isDimming());
    EXPECT_EQ(layer->menu()->state(), MainMenu::kClosed);

    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("from", "test");
    layer->menuChange(1200, params.get());
    params->setString("from", "changed after the call");
    EXPECT_TRUE(layer->isChanging());
    EXPECT_EQ(layer->getMenuContents(), first.get());  // until the fade ends
    driver.advanceTime(0.15);
    ProbePage* second = nullptr;
    for (Node* child : layer->children())
        if (auto* probe = dynamic_cast<ProbePage*>(child); probe && probe != first.get()) second = probe;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->zOrder(), 2);
    EXPECT_EQ(second->zOrder(), 1);
    EXPECT_GT(first->opacity(), 60);
    EXPECT_LT(first->opacity(), 200);
    EXPECT_GT(second->opacity(), 60);
    EXPECT_LT(second->opacity(), 200);

    // A second switch during the fade is ignored.
    layer->menuChange(1300);
    driver.advanceTime(0.2);
    EXPECT_FALSE(layer->isChanging());
    EXPECT_EQ(page(), second);
    EXPECT_EQ(second->opacity(), 255);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(second->completions, 1);
    EXPECT_EQ(layer->currentPageNumber(), 1200);
    EXPECT_EQ(layer->currentParams()->getString("from"), "test");
    EXPECT_EQ(layer->previousPageNumber(), 1100);
    EXPECT_EQ(layer->previousParams()->getInt("slot"), 2);
    EXPECT_EQ(first->exitRequests, std::vector<int>{1200});

    // Back to the previous page the way training and weapons return.
    layer->menuChange(layer->previousPageNumber(), layer->previousParams());
    driver.advanceTime(0.35);
    EXPECT_EQ(page()->number, 1100);
    EXPECT_EQ(page()->params->getInt("slot"), 2);
    EXPECT_EQ(layer->previousPageNumber(), 1200);

    // A scene pushed over the main scene (the news) and closed again is no new opening: the
    // way back stays and the content is not checked again.
    Director::shared().pushScene(Scene::create());
    driver.advanceFrames(2);
    Director::shared().popScene();
    driver.advanceTime(0.5);
    EXPECT_EQ(layer->previousParams()->getString("from"), "test");
    EXPECT_EQ(GDTDownloader::getInstance(), nullptr);
    EXPECT_EQ(page()->number, 1100);
}

// Calls that must leave the page shown as it is.
TEST_F(MainSceneTest, SwitchesThatDoNothing)
{
    registerProbes({700, 1100});
    RefPtr<Dictionary> map(Dictionary::create());
    map->setString("target", "1");
    GlobalConfig::sharedObject()->pageParams = map;
    MainLayer* layer = openMain(700);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));
    ProbePage* shown = page();
    EXPECT_EQ(shown->params->getString("target"), "1");

    struct Case {
        const char* what;
        int number;
        const char* target;
        bool allowExit;
    };
    const Case cases[] = {
        {"the page already shown, with another map", 700, "2", true},
        {"a page not built", 1900, nullptr, true},
        {"a number outside the table", 4242, nullptr, true},
        {"a page that refuses to be left", 1100, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown->allowExit = c.allowExit;
        RefPtr<Dictionary> params(Dictionary::create());
        if (c.target) params->setString("target", c.target);
        layer->menuChange(c.number, params.get());
        EXPECT_FALSE(layer->isChanging());
        driver.advanceTime(0.35);
        EXPECT_EQ(page(), shown);
        EXPECT_EQ(layer->currentPageNumber(), 700);
        EXPECT_EQ(layer->currentParams()->getString("target"), "1");
        EXPECT_EQ(shown->exitRequests.back(), c.number);
    }
    shown->allowExit = true;
    layer->menuChange(1100);
    driver.advanceTime(0.35);
    EXPECT_EQ(page()->number, 1100);
}

// Back from a quest story the quest map of that story opens, whatever the start target.
TEST_F(MainSceneTest, StoryBlockOpensItsQuestMap)
{
    registerProbes({500, 700});
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->storyBlock = Dictionary::create();
    config->storyMapId = "3";
    openMain(500);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page()->number, 700);
    EXPECT_EQ(page()->params->getString("target"), "3");
    EXPECT_EQ(config->storyBlock.get(), nullptr);
    EXPECT_EQ(menu()->selectedTab(), MainMenu::kTabBattle);
}

// A battle started without a map (the driver's battle command) leaves no map id: the start
// target opens rather than nothing.
TEST_F(MainSceneTest, StoryBlockWithoutAMapOpensTheStartTarget)
{
    registerProbes({500});
    PageRegistry::registerPage(700, [](Dictionary* params) -> Node* {
        const std::string target = params ? params->getString("target") : "";
        return target.empty() ? nullptr : ProbePage::create(700, params);
    });
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->storyBlock = Dictionary::create();
    config->storyMapId.clear();
    openMain(500);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr; }));
    EXPECT_EQ(page()->number, 500);
    EXPECT_EQ(config->storyBlock.get(), nullptr);
}
