#include "widgets/ScrollNode.h"

#include "WidgetFixture.h"

#include <cmath>

using namespace engine;

namespace {

class ScrollNodeTest : public WidgetTest {
protected:
    ScrollNode* add(ScrollNode* node)
    {
        scene->addChild(node);
        return node;
    }
};

// After a last movement of 20 units the list glides 18, 16.2, 14.58 … per frame and stops after
// 44 frames, never leaving its bounds.
TEST_F(ScrollNodeTest, GlideDecaysByNineTenthsAndStops)
{
    ScrollNode* list = add(ScrollNode::create(960, 4000, 1));
    ASSERT_FLOAT_EQ(list->position().y, 0);
    driver.drag({480, 100}, {480, 120}, 0);  // one move of 20 units, then release
    float y = list->position().y;
    EXPECT_FLOAT_EQ(y, 20);
    std::vector<float> steps;
    for (int frame = 0; frame < 60 && (list->isGliding() || steps.empty()); ++frame) {
        driver.advanceFrames(1);
        steps.push_back(list->position().y - y);
        y = list->position().y;
    }
    ASSERT_GE(steps.size(), 3u);
    EXPECT_NEAR(steps[0], 18, 1e-3);
    EXPECT_NEAR(steps[1], 16.2, 1e-3);
    EXPECT_NEAR(steps[2], 14.58, 1e-3);
    int moving = 0;
    for (float s : steps) moving += s != 0;
    EXPECT_EQ(moving, 44);
    // 18 × (1 − 0.9^44) / 0.1: "about 180" in all.
    EXPECT_NEAR(list->position().y - 20, 178.254, 0.01);
    EXPECT_FALSE(list->isGliding());
}

TEST_F(ScrollNodeTest, BoundsFollowTheMode)
{
    struct Case { float w, h; int mode; Vec2 lower, upper; };
    const Case cases[] = {
        {960, 2000, 1, {0, 0}, {0, 1360}},          // exactly as wide as the screen: no sideways move
        {960, 300, 1, {0, 0}, {0, 0}},              // shorter than the screen stays at 0
        {1200, 1000, 0, {-240, 140}, {0, 500}},     // centred bounds
    };
    for (const Case& c : cases) {
        ScrollNode* list = ScrollNode::create(c.w, c.h, c.mode);
        EXPECT_EQ(list->lowerBound(), c.lower) << c.w << "x" << c.h;
        EXPECT_EQ(list->upperBound(), c.upper) << c.w << "x" << c.h;
        list->setPosition(Vec2{500, -500});
        EXPECT_EQ(list->position(), (Vec2{c.upper.x, c.lower.y}));
    }
}

TEST_F(ScrollNodeTest, ResizeWithoutJumpKeepsAnInsidePosition)
{
    ScrollNode* list = add(ScrollNode::create(960, 3000, 1));
    list->setPosition(Vec2{0, 500});
    list->setScrollSize(960, 2500, false);
    driver.advanceTime(0.5);
    EXPECT_FLOAT_EQ(list->position().y, 500);
    // Outside the new bounds it glides to the clamp.
    list->setScrollSize(960, 1000, false);
    driver.advanceTime(0.5);
    EXPECT_FLOAT_EQ(list->position().y, 360);
}

TEST_F(ScrollNodeTest, AreaModeIgnoresTouchesThatBeginOutside)
{
    ScrollNode* list = add(ScrollNode::create(960, 3000, 1));
    list->setAreaMode(true);
    list->setTouchArea(Rect(480, 0, 480, 640));
    driver.drag({100, 100}, {100, 300}, 0.1);
    driver.advanceFrames(10);
    EXPECT_FLOAT_EQ(list->position().y, 0);
    driver.drag({700, 100}, {700, 300}, 0.1);
    EXPECT_GT(list->position().y, 100);
}

} // namespace
