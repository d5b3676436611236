#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

// The scrolling list container: it scrolls by moving itself within fixed bounds, follows the
// finger and glides on after the finger lifts. Callers put entries into it as children and
// place it under a clipping node of the visible area.
class ScrollNode : public engine::Node, public engine::StandardTouchDelegate {
public:
    // Mode 0: bounds centred on the screen; mode 1: bounds from the bottom.
    static ScrollNode* create(float width, float height, int mode = 0);
    static ScrollNode* createWithPriority(float width, float height, int priority, int mode);

    // New content size; jumps to the start position.
    void setScrollSize(float width, float height);
    // With jump false the position stays, clamped to the new bounds, and glides there over
    // 0.3 seconds when the clamp changed it.
    void setScrollSize(float width, float height, bool jump);

    // Every move goes through the clamp, actions included.
    void setPosition(const engine::Vec2& position) override;
    using engine::Node::setPosition;

    void setAreaMode(bool on) { areaMode_ = on; }
    bool areaMode() const { return areaMode_; }
    void setTouchArea(const engine::Rect& area) { touchArea_ = area; }
    const engine::Rect& touchArea() const { return touchArea_; }

    const engine::Vec2& lowerBound() const { return lower_; }
    const engine::Vec2& upperBound() const { return upper_; }
    bool isGliding() const { return gliding_; }
    const engine::Vec2& glideSpeed() const { return glideSpeed_; }
    bool isReleased() const { return released_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;

    std::string kindName() const override { return "ScrollNode"; }

private:
    ScrollNode(float width, float height, int priority, int mode);
    void updateBounds(float width, float height);
    engine::Vec2 clamp(engine::Vec2 position) const;

    int priority_;
    int mode_;
    engine::Vec2 lower_;
    engine::Vec2 upper_;
    engine::Rect touchArea_;
    bool areaMode_ = false;
    bool gliding_ = false;
    engine::Vec2 glideSpeed_;
    bool released_ = true;
};
