/*
 * Checks how layers size themselves, when they are registered for touches, and how touch points
 * are tested against a node's area. A small layer subclass logs the callbacks it gets, while the
 * fixture resets the shared director and touch dispatcher around each test and feeds in taps. The
 * registration test moves one panel through entering a scene, switching touch mode, disabling
 * touches and losing its scene, asking the dispatcher after each change. The containment test
 * needs no scene and calls the hit-test helpers directly.
 */
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// A one-by-one layer that claims touches inside its content and records what it sees.
class Panel : public Layer {
public:
    static Panel* create() { return makeAutoreleased<Panel>(); }
    bool touchBegan(Touch* touch) override
    {
        // Logged before the hit test, so a touch that is then refused still leaves "began" in the
        // list.
        seen.push_back("began");
        return nodeContainsTouch(*this, *touch);
    }
    void touchEnded(Touch*) override { seen.push_back("ended"); }
    void touchesBegan(const TouchSet& touches) override { seen.push_back("set:" + std::to_string(touches.size())); }
    std::vector<std::string> seen;
};

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Director::shared().end();
        // The full-size layer test relies on this frame size.
        Director::shared().setFrameSize({1136, 640});
        TouchDispatcher::shared().removeAllDelegates();
        TouchDispatcher::shared().setDispatchEvents(true);
    }
    void TearDown() override
    {
        Director::shared().end();
        Director::shared().setFrameSize({});
    }
    void tap(Vec2 p)
    {
        // Both calls use id 1, so the dispatcher can match the end to the touch that began.
        TouchDispatcher::shared().touchesBegan({{1, p}});
        TouchDispatcher::shared().touchesEnded({{1, p}});
    }
};

} // namespace

TEST_F(LayerTest, ColourLayerSizes)
{
    auto* full = LayerColor::create({0, 0, 0, 128});
    EXPECT_EQ(full->contentSize(), Size(1136, 640));
    EXPECT_EQ(full->opacity(), 128);
    EXPECT_EQ(full->color(), Color3B::black());
    auto* half = LayerColor::create({255, 0, 0, 255}, 568, 640);
    EXPECT_EQ(half->contentSize(), Size(568, 640));
    EXPECT_EQ(half->kindName(), "LayerColor");
}

// Registered only while in the running scene with touches on; mode and priority changes
// while registered take effect at once.
TEST_F(LayerTest, RegistersWhileRunningAndEnabled)
{
    auto& dispatcher = TouchDispatcher::shared();
    auto* scene = Scene::create();
    // Holds a reference of its own, so the panel can still be queried after its scene has been
    // replaced.
    RefPtr<Panel> holder(Panel::create());
    Panel* panel = holder.get();
    panel->setTouchEnabled(true);
    panel->setTouchMode(Layer::TouchMode::OneByOne);
    panel->setContentSize({100, 100});
    scene->addChild(panel);
    // The cast picks the delegate base that matches the mode: targeted for OneByOne, standard for
    // AllAtOnce.
    EXPECT_FALSE(dispatcher.isRegistered(static_cast<TargetedTouchDelegate*>(panel)));
    Director::shared().runWithScene(scene);
    EXPECT_TRUE(dispatcher.isRegistered(static_cast<TargetedTouchDelegate*>(panel)));

    tap({50, 50});
    tap({500, 500});  // outside: not claimed, so no end
    EXPECT_EQ(panel->seen, (std::vector<std::string>{"began", "ended", "began"}));

    panel->seen.clear();
    panel->setTouchMode(Layer::TouchMode::AllAtOnce);
    EXPECT_FALSE(dispatcher.isRegistered(static_cast<TargetedTouchDelegate*>(panel)));
    // This point lies outside the 100 by 100 content but still arrives, since the set callback
    // does no hit test.
    tap({500, 500});
    EXPECT_EQ(panel->seen, (std::vector<std::string>{"set:1"}));

    panel->setTouchEnabled(false);
    EXPECT_FALSE(dispatcher.isRegistered(static_cast<StandardTouchDelegate*>(panel)));
    // Touches go back on so that the last check shows the effect of leaving the scene, not of the
    // switch.
    panel->setTouchEnabled(true);

    // Leaving the scene unregisters; nothing is delivered to it afterwards.
    Director::shared().replaceScene(Scene::create());
    Director::shared().step(0);
    EXPECT_FALSE(dispatcher.isRegistered(static_cast<StandardTouchDelegate*>(panel)));
}

// Containment goes through the node's own transform and ignores visibility.
TEST_F(LayerTest, TouchContainmentUsesNodeSpace)
{
    RefPtr<Node> parent(Node::create());
    auto* button = Node::create();
    button->setContentSize({100, 40});
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition({200, 100});
    button->setScale(2);
    button->setVisible(false);
    parent->addChild(button);
    parent->setPosition({10, 0});
    // The centre lands at (210, 100) and the doubled size is 200 by 80, so the node covers x 110
    // to 310 and y 60 to 140. The points sit one unit either side of those edges.
    const std::pair<Vec2, bool> cases[] = {
        {{210, 100}, true}, {{111, 61}, true}, {{109, 100}, false}, {{311, 139}, false}, {{309, 139}, true},
    };
    for (const auto& [point, inside] : cases) {
        Touch touch(1, point);
        EXPECT_EQ(nodeContainsTouch(*button, touch), inside) << point.x << "," << point.y;
    }
    Touch touch(1, {210, 100});
    // The area is in the node's unscaled space: the touch at the centre maps to (50, 20), inside
    // 40 to 60 by 10 to 30.
    EXPECT_TRUE(touchInArea(*button, touch, {40, 10, 20, 20}));
    EXPECT_FALSE(touchInArea(*button, touch, {0, 0, 10, 10}));
}
