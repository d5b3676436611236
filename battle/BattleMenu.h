#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

#include <functional>

namespace engine {
class Sprite;
}

// The battle's pause menu: retire (after a confirmation), back, and the two speed buttons.
// It answers 1 for a confirmed retire and 2 for back, and removes itself either way.
class BattleMenu : public engine::Node, public engine::TargetedTouchDelegate {
public:
    using Action = std::function<void(int answer)>;

    static BattleMenu* create(engine::Ref* target, Action action);
    void retireAnswer(int answer);

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "BattleMenu"; }

private:
    void build();
    void showSpeed();
    void answer(int value);

    Action action_;
    engine::Sprite* retire_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::Sprite* normal_ = nullptr;
    engine::Sprite* fast_ = nullptr;
    bool answered_ = false;
};
