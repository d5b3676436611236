#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}
class Member;
class ScrollNode;
class TwoStateButton;

// The friend picker of a lost raid battle: up to five of the player's friends are asked to
// help. It answers once: the chosen friend numbers joined by ",", "-1" when help was pressed
// with nobody chosen, or an empty text when cancelled; then it removes itself.
class BossHelpSelect : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kPriority = 0;
    static constexpr size_t kMaxChosen = 5;
    static constexpr float kRowHeight = 140;

    static BossHelpSelect* create(std::function<void(const std::string& answer)> answer);

    size_t friendCount() const { return friends_.size(); }
    size_t chosenCount() const;
    engine::Node* row(size_t index) const;
    engine::Sprite* helpButton() const { return help_; }
    engine::Sprite* cancelButton() const { return cancel_; }
    engine::Node* counter() const { return counter_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "BossHelpSelect"; }

private:
    BossHelpSelect() = default;
    void build();
    void toggle(size_t index);
    void drawCounter();
    void finish(std::string answer);

    std::function<void(const std::string&)> answer_;
    engine::Sprite* window_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* cancel_ = nullptr;
    engine::Sprite* help_ = nullptr;
    engine::Node* counter_ = nullptr;
    std::vector<engine::RefPtr<Member>> friends_;
    std::vector<TwoStateButton*> rows_;
    std::vector<bool> chosen_;
    bool ready_ = false;
    bool registered_ = false;
    bool dragged_ = false;
    engine::Vec2 touchStart_;
};
