#pragma once

#include "battle/Mission.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

// The missions of a quest block with their cleared marks; marks the battle just earned arrive
// one after another. It takes every touch while shown.
class MissionWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    // Gets an Integer: 1 for OK, 0 for back or a touch outside the window.
    using Action = std::function<void(engine::Ref* result)>;

    static constexpr int kBackTag = 1;
    static constexpr int kOkTag = 2;
    static constexpr int kCompleteTag = 3;
    // Check box k has tag kCheckTag + k, its clear mark kClearTag + k.
    static constexpr int kCheckTag = 100;
    static constexpr int kClearTag = 200;

    // Without a target the window only closes (a window for information). The caller adds and
    // places it.
    static MissionWindow* create(engine::Ref* target, Action action, int difficulty,
                                 const std::vector<engine::RefPtr<Mission>>& missions, bool hideBack);

    engine::Sprite* frame() const { return frame_; }
    bool isClosing() const { return closing_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "MissionWindow"; }

private:
    MissionWindow() = default;
    void build(int difficulty, const std::vector<engine::RefPtr<Mission>>& missions, bool hideBack);
    void finish(int result);

    engine::RefPtr<engine::Ref> target_;
    Action action_;
    engine::Sprite* frame_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::Sprite* ok_ = nullptr;
    int result_ = 0;
    bool closing_ = false;
};
