#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>

class Avator;

// The small window of a party member's active skill in battle: the skill's text, a close
// button and a fire button that works only with full skill points. It answers once, with the
// member's id when fired or −1 when closed, and then removes itself.
class SkillDetail : public engine::Node, public engine::TargetedTouchDelegate {
public:
    using Action = std::function<void(int answer)>;
    static constexpr int kPriority = -10;

    // `target` is held while the window is open, so the answer never reaches a freed owner.
    static SkillDetail* create(Avator* character, engine::Ref* target, Action action);
    // The kinds the battle knows how to fire; any other kind would leave it waiting.
    static bool knownKind(const std::string& skillType);

    bool usable() const { return usable_; }
    Avator* character() const { return character_.get(); }
    engine::Node* panel() const { return panel_; }
    engine::Node* closeButton() const { return close_; }
    engine::Node* fireButton() const { return fire_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "SkillDetail"; }

private:
    void build();
    void answer(int value, const char* sound);

    engine::RefPtr<Avator> character_;
    engine::RefPtr<engine::Ref> target_;
    Action action_;
    engine::Node* panel_ = nullptr;
    engine::Node* close_ = nullptr;
    engine::Node* fire_ = nullptr;
    bool usable_ = false;
    bool answered_ = false;
    bool registered_ = false;
};
