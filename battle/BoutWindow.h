#pragma once

#include "battle/BoutRules.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"

#include <functional>

class Majority;

// The bout: a majority question with two answers. The player guesses which one most players
// chose, the tally counts up and a right guess shows its reward. It answers once, after it
// has faded out.
class BoutWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    struct Answer {
        int side = 0; // 0 left, 1 right
        int kind = bout::kNoReward;
        int amount = 0;
    };
    using Action = std::function<void(const Answer&)>;
    static constexpr int kPriority = -10;
    // Where the window is: it takes a guess only while waiting.
    enum Phase { kSliding, kTitle, kQuestion, kWaiting, kCounting, kShowing, kFading, kEnded };

    static BoutWindow* create(engine::Ref* target, Action action, Majority* question);

    virtual Majority* getQuestion() const { return question_.get(); }
    virtual engine::Ref* getTarget() const { return target_.get(); }
    virtual const Action& getAction() const { return action_; }

    void inEnd();
    void titleEnd();
    void boutStart();
    void countUp(float dt);
    void endBout();

    Phase phase() const { return phase_; }
    int shownLeft() const { return shownLeft_; }
    int shownRight() const { return shownRight_; }
    const Answer& answer() const { return answer_; }
    engine::Node* answerButton(int side) const { return buttons_[side == 0 ? 0 : 1]; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "BoutWindow"; }

private:
    void build();
    void choose(int side);
    void drawPercents();
    void showResult();

    engine::RefPtr<engine::Ref> target_;
    Action action_;
    engine::RefPtr<Majority> question_;
    Phase phase_ = kSliding;
    Answer answer_;
    bool right_ = false;
    float elapsed_ = 0;
    int shownLeft_ = 0;
    int shownRight_ = 0;
    bool registered_ = false;
    engine::Sprite* buttons_[2] = {};
    engine::Node* leftDigits_ = nullptr;
    engine::Node* rightDigits_ = nullptr;
    engine::Sprite* light_ = nullptr;
};
