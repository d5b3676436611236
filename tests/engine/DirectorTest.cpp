#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "engine/transitions/TransitionFadeDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Records its lifecycle hooks and counts the frames its scheduled callback runs.
class LoggingScene : public Scene {
public:
    LoggingScene(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    static LoggingScene* create(std::string name, Log& log) { return makeAutoreleased<LoggingScene>(std::move(name), log); }
    void onEnter() override
    {
        Scene::onEnter();
        log_.push_back(name_ + ":enter");
    }
    void onEnterTransitionDidFinish() override
    {
        Scene::onEnterTransitionDidFinish();
        log_.push_back(name_ + ":enterDone");
    }
    void onExitTransitionDidStart() override
    {
        Scene::onExitTransitionDidStart();
        log_.push_back(name_ + ":exitStart");
    }
    void onExit() override
    {
        log_.push_back(name_ + ":exit");
        Scene::onExit();
    }
    void cleanup() override
    {
        log_.push_back(name_ + ":cleanup");
        Scene::cleanup();
    }
    void tickEveryFrame()
    {
        schedule("tick", [this](float) { ++ticks; });
    }
    int ticks = 0;

private:
    std::string name_;
    Log& log_;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director.end();
        director.resume();
        director.setFrameSize({});
        TouchDispatcher::shared().setDispatchEvents(true);
    }
    void TearDown() override { director.end(); }
    Director& director = Director::shared();
    Log log;
};

} // namespace

TEST_F(DirectorTest, FixedHeightDesignResolution)
{
    director.setDesignResolution(960, 640);
    EXPECT_EQ(director.visibleSize(), Size(960, 640));  // no window yet
    director.setFrameSize({1136, 640});
    EXPECT_EQ(director.visibleSize(), Size(1136, 640));
    director.setFrameSize({2048, 1536});
    EXPECT_FLOAT_EQ(director.visibleSize().width, 640.0f * 4 / 3);
    EXPECT_FLOAT_EQ(director.visibleSize().height, 640.0f);

    // Window pixels, y down, to design units, y up.
    director.setFrameSize({1920, 1080});
    Vec2 topLeft = director.convertToDesign({0, 0});
    Vec2 bottomRight = director.convertToDesign({1920, 1080});
    Vec2 middle = director.convertToDesign({960, 540});
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 640);
    EXPECT_FLOAT_EQ(bottomRight.x, director.visibleSize().width);
    EXPECT_FLOAT_EQ(bottomRight.y, 0);
    EXPECT_FLOAT_EQ(middle.y, 320);
    EXPECT_EQ(Scene::create()->contentSize(), director.visibleSize());
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
}

// A plain replace waits for the step, then the old scene leaves before the new one enters.
TEST_F(DirectorTest, ReplaceTakesEffectAtTheNextStep)
{
    auto* a = LoggingScene::create("A", log);
    director.runWithScene(a);
    EXPECT_EQ(director.runningScene(), a);
    auto* b = LoggingScene::create("B", log);
    // Asked for from inside the running scene's own callback: it must survive the call.
    a->schedule("leave", [&](float) {
        director.replaceScene(b);
        log.push_back("A:still-here");
    });
    director.step(1.0f / 60);
    EXPECT_EQ(director.runningScene(), b);
    EXPECT_EQ(log, (Log{"A:enter", "A:enterDone", "A:still-here", "A:exitStart", "A:exit", "A:cleanup", "B:enter",
                        "B:enterDone"}));
    EXPECT_EQ(director.sceneStackSize(), 1u);
}

// The order a player expects through a cross-fade, with time injected by the steps; touches
// are off during the transition and back afterwards.
TEST_F(DirectorTest, CrossFadeCallbackOrder)
{
    auto* a = LoggingScene::create("A", log);
    director.runWithScene(a);
    a->tickEveryFrame();
    auto* b = LoggingScene::create("B", log);
    log.clear();
    director.replaceScene(TransitionCrossFade::create(1.0f, b));
    director.step(0);
    EXPECT_EQ(log, (Log{"A:exitStart", "B:enter"}));
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(director.runningScene(), b);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());

    director.step(0.5f);
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(a->ticks, 2);  // the outgoing scene keeps running while it fades
    director.step(0.25f);
    EXPECT_EQ(log.size(), 2u);
    director.step(0.25f);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(log, (Log{"A:exitStart", "B:enter", "A:exit", "A:cleanup", "B:enterDone"}));
    EXPECT_EQ(director.runningScene(), b);
    EXPECT_EQ(director.drawnScene(), b);
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
}

// The 0.5-second fade-down from a pushed scene; a new replace in the middle of a transition
// first completes it, so every scene sees its whole sequence.
TEST_F(DirectorTest, FadeDownAndReplaceDuringTransition)
{
    auto* a = LoggingScene::create("A", log);
    director.runWithScene(a);
    auto* b = LoggingScene::create("B", log);
    RefPtr<LoggingScene> c(LoggingScene::create("C", log));  // used after the pool drains
    log.clear();
    director.replaceScene(TransitionFadeDown::create(0.5f, b));
    director.step(0);
    for (int i = 0; i < 3; ++i) director.step(0.125f);
    EXPECT_TRUE(director.isInTransition());
    director.step(0.125f);
    EXPECT_FALSE(director.isInTransition());
    log.clear();

    director.replaceScene(TransitionCrossFade::create(1.0f, c.get()));
    director.step(0);
    director.step(0.3f);
    director.replaceScene(a = LoggingScene::create("A2", log));
    director.step(0);
    EXPECT_EQ(log, (Log{"B:exitStart", "C:enter", "B:exit", "B:cleanup", "C:enterDone", "C:exitStart", "C:exit",
                        "C:cleanup", "A2:enter", "A2:enterDone"}));
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_EQ(TouchDispatcher::shared().blockerCount(), 0);
}

// A pushed scene covers the one beneath without cleaning it up; popping returns to it with
// its scheduled work intact. A pop with nothing beneath is ignored.
TEST_F(DirectorTest, PushAndPop)
{
    auto* a = LoggingScene::create("A", log);
    director.runWithScene(a);
    a->tickEveryFrame();
    auto* web = LoggingScene::create("Web", log);
    log.clear();
    director.pushScene(web);
    director.step(0.1f);
    EXPECT_EQ(director.sceneStackSize(), 2u);
    EXPECT_EQ(log, (Log{"A:exitStart", "A:exit", "Web:enter", "Web:enterDone"}));
    int ticks = a->ticks;
    director.step(0.1f);
    EXPECT_EQ(a->ticks, ticks);  // not running beneath

    log.clear();
    director.popScene();
    director.step(0.1f);
    EXPECT_EQ(log, (Log{"Web:exitStart", "Web:exit", "Web:cleanup", "A:enter", "A:enterDone"}));
    director.step(0.1f);
    EXPECT_EQ(a->ticks, ticks + 1);

    director.popScene();
    director.step(0.1f);
    EXPECT_EQ(director.runningScene(), a);
}

// Paused, steps let no time pass: no callbacks, no transition progress.
TEST_F(DirectorTest, PauseStopsTime)
{
    auto* a = LoggingScene::create("A", log);
    director.runWithScene(a);
    a->tickEveryFrame();
    director.replaceScene(TransitionCrossFade::create(0.5f, LoggingScene::create("B", log)));
    director.step(0);
    int ticks = a->ticks;
    director.pause();
    for (int i = 0; i < 10; ++i) director.step(0.5f);
    EXPECT_EQ(a->ticks, ticks);
    EXPECT_TRUE(director.isInTransition());
    director.resume();
    director.step(0.5f);
    EXPECT_FALSE(director.isInTransition());
}
