#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

// Marks every touch of the game with a short ring where the finger went down. It sees every
// touch before anyone else and never claims one.
class TouchMarker : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kTag = 99999;
    static constexpr int kZOrder = 99999;
    static constexpr int kMaxMarkers = 5;

    static TouchMarker* create();
    void clearNode(engine::Node* marker);
    int markers() const { return alive_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "TouchMarker"; }

private:
    int alive_ = 0;
};
