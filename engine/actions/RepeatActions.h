#pragma once

#include "engine/Ref.h"
#include "engine/actions/Action.h"

namespace engine {

// Runs its action a number of times in a row.
class Repeat final : public ActionInterval {
public:
    static Repeat* create(ActionInterval* action, unsigned times);
    Repeat(ActionInterval* action, unsigned times);
    Repeat* clone() const override { return create(inner_->clone(), times_); }
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    // Brings the inner action to its end state.
    void finish() override;
    ActionInterval* inner() const { return inner_.get(); }
    unsigned times() const { return times_; }

private:
    RefPtr<ActionInterval> inner_;
    unsigned times_;
    unsigned completed_ = 0;
};

// Runs its action again and again until stopped.
class RepeatForever final : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    explicit RepeatForever(ActionInterval* action) : inner_(action) {}
    RepeatForever* clone() const override { return create(inner_->clone()); }
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    void step(float dt) override;
    // Brings the inner action to its end state.
    void finish() override;
    ActionInterval* inner() const { return inner_.get(); }

private:
    RefPtr<ActionInterval> inner_;
};

// Plays its action faster (speed > 1) or slower.
class Speed final : public Action {
public:
    static Speed* create(Action* action, float speed);
    Speed(Action* action, float speed) : inner_(action), speed_(speed) {}
    Speed* clone() const override { return create(inner_->clone(), speed_); }
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return inner_->isDone(); }
    void step(float dt) override;
    void finish() override { inner_->finish(); }
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    Action* inner() const { return inner_.get(); }

private:
    RefPtr<Action> inner_;
    float speed_;
};

} // namespace engine
