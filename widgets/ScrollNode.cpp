/*
 * Scrolls a list by moving the node itself between two bounds worked out from the content and
 * screen sizes. While a finger drags, touchesMoved() applies each step and keeps it as the glide
 * speed. After the finger lifts, update() goes on moving by that speed and shrinks it every frame.
 * released_ decides which of the two moves the node, and both go through the clamp in
 * setPosition().
 */
#include "widgets/ScrollNode.h"

#include "engine/Director.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/MoveActions.h"

#include <algorithm>
#include <cmath>

using namespace engine;

ScrollNode* ScrollNode::create(float width, float height, int mode)
{
    return createWithPriority(width, height, 0, mode);
}

ScrollNode* ScrollNode::createWithPriority(float width, float height, int priority, int mode)
{
    auto* node = new ScrollNode(width, height, priority, mode);
    node->autorelease();
    return node;
}

ScrollNode::ScrollNode(float width, float height, int priority, int mode) : priority_(priority), mode_(mode)
{
    setCascadeOpacityEnabled(true);
    setScrollSize(width, height);
}

void ScrollNode::updateBounds(float width, float height)
{
    setContentSize({width, height});
    Size screen = Director::shared().visibleSize();
    float w = screen.width, h = screen.height;
    if (mode_ == 1) {
        lower_ = {w - width, 0};
        upper_ = {0, height - h};
    } else {
        // For content 1500 high on a screen of 960, y runs from 480 - 270 = 210 to 270 + 480 =
        // 750. Mode 1 gives 0 to 540, the same travel of 540.
        lower_ = {w - width, h / 2 - (height - h) / 2};
        upper_ = {0, (height - h) / 2 + h / 2};
    }
    // A content smaller than the screen cannot move on that axis.
    upper_.x = std::max(upper_.x, lower_.x);
    // Content 500 high on that screen in mode 0 gives 710 and 250; raising the upper bound to 710
    // pins the list there. std::clamp also needs the lower limit not to exceed the upper one.
    upper_.y = std::max(upper_.y, lower_.y);
}

Vec2 ScrollNode::clamp(Vec2 p) const
{
    return {std::clamp(p.x, lower_.x, upper_.x), std::clamp(p.y, lower_.y, upper_.y)};
}

void ScrollNode::setScrollSize(float width, float height)
{
    updateBounds(width, height);
    // The start is the lower y bound, from which the list can only move towards larger y.
    setPosition(Vec2{0, lower_.y});
}

void ScrollNode::setScrollSize(float width, float height, bool jump)
{
    if (jump) {
        setScrollSize(width, height);
        return;
    }
    updateBounds(width, height);
    Vec2 clamped = clamp(position());
    if (!(clamped == position())) runAction(MoveTo::create(0.3f, clamped));
}

void ScrollNode::setPosition(const Vec2& p)
{
    Node::setPosition(clamp(p));
}

void ScrollNode::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addStandardDelegate(this, priority_);
    scheduleUpdate();
}

void ScrollNode::onExit()
{
    TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
    unscheduleUpdate();
    Node::onExit();
}

void ScrollNode::update(float)
{
    if (glideSpeed_.x == 0 && glideSpeed_.y == 0) {
        gliding_ = false;
        return;
    }
    gliding_ = true;
    // The speed shrinks even while a finger is down, so a finger that rests before lifting leaves
    // little or no glide. After release a speed of 10 moves the list 9, then 8.1, and less than 90
    // in all.
    glideSpeed_ = glideSpeed_ * 0.9f;
    if (released_) setPosition(position() + glideSpeed_);
    // Without this cut-off the speed would keep shrinking for a long time and gliding_ would stay
    // true.
    if (std::fabs(glideSpeed_.x) < 0.2f) glideSpeed_.x = 0;
    if (std::fabs(glideSpeed_.y) < 0.2f) glideSpeed_.y = 0;
}

void ScrollNode::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    // Any new touch stops a running glide, even one outside the touch area.
    glideSpeed_ = {};
    // In area mode a touch that starts outside the area counts as released already, so
    // touchesMoved() ignores it.
    released_ = areaMode_ && !touchArea_.contains(touches.front()->location());
}

void ScrollNode::touchesMoved(const TouchSet& touches)
{
    if (touches.empty() || released_) return;
    const Touch* touch = touches.front();
    glideSpeed_ = touch->location() - touch->previousLocation();
    setPosition(position() + glideSpeed_);
}

void ScrollNode::touchesEnded(const TouchSet&)
{
    released_ = true;
}
