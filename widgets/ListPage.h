#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

// A page of rows: a standard touch receiver of priority 0 while on screen, which tells a tap
// (a touch that ended without moving more than 5 units vertically) from a drag of the list.
// Its opacity reaches its children, so page switches fade it whole. Leaving the screen also
// removes every notification observer the page registered.
class ListPage : public engine::Node, public engine::StandardTouchDelegate {
public:
    static constexpr float kDragSlop = 5;

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;

protected:
    ListPage();
    // A touch ended without a drag.
    virtual void tapped(engine::Touch* touch) = 0;
    // The page takes touches only from here on (some wait for their first reply).
    void takeTouches();
    static bool hits(engine::Node* node, engine::Touch* touch);

    // Registering waits for takeTouches() when false.
    bool touchesAtEnter_ = true;

private:
    engine::Vec2 touchStart_;
    bool moved_ = false;
    bool registered_ = false;
};
