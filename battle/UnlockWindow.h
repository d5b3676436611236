#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>

namespace engine {
class Array;
class Dictionary;
class Sprite;
}

// Tells the player what a locked quest block needs and offers to unlock it. It takes every
// touch while shown.
class UnlockWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    // Gets a String with the block's key when the player unlocks, none when the player goes back.
    using Action = std::function<void(engine::Ref* result)>;

    static constexpr int kUnlockableTag = 0;
    static constexpr int kLockedTag = -1;

    // None for a block without an unlock list. The caller adds and places the window.
    static UnlockWindow* create(engine::Ref* target, Action action, const std::string& blockKey,
                                const engine::Array* unlockList);

    // Whether the player meets every condition (an empty list is met), and the text of the
    // last condition that has a "message".
    static bool conditionsMet(const engine::Array& unlockList, std::string* message = nullptr);
    static bool conditionMet(const engine::Dictionary& condition);

    bool canUnlock() const { return canUnlock_; }
    engine::Sprite* frame() const { return frame_; }
    engine::Sprite* unlockButton() const { return unlockButton_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "UnlockWindow"; }

private:
    UnlockWindow() = default;
    void build(const engine::Array& unlockList);
    void answer(engine::Ref* result, const char* sound);

    std::string blockKey_;
    engine::RefPtr<engine::Ref> target_;
    Action action_;
    bool canUnlock_ = false;
    bool answered_ = false;
    engine::Sprite* frame_ = nullptr;
    engine::Sprite* unlockButton_ = nullptr;
    engine::Sprite* backButton_ = nullptr;
};
