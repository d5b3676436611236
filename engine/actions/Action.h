#pragma once

#include "engine/Ref.h"

namespace engine {

class Node;

// Something that changes a node over time. An action runs on one node at a time: run a copy
// (`clone`) to animate several nodes with the same description. Made by `create`, actions are
// autoreleased; the action manager retains the running ones.
class Action : public Ref {
public:
    static constexpr int kNoTag = -1;

    // A fresh, not started copy (autoreleased).
    virtual Action* clone() const = 0;

    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    virtual bool isDone() const = 0;
    // Advances by dt seconds of this action's own time.
    virtual void step(float dt) = 0;
    // Applies progress t: 0 is the start, 1 the end state (eases may leave 0..1 a little).
    virtual void update(float t) {}
    // Brings the action to its end state; a repeat brings its inner action there.
    virtual void finish() { update(1.0f); }

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;

private:
    Node* target_ = nullptr;
    int tag_ = kNoTag;
};

// An action with a fixed duration. Every step counts, the first included: an action run
// between frames has moved by the next frame's dt after that frame. The end state is reached
// when the elapsed time reaches the duration; a duration of 0 reaches it on the first step.
class ActionInterval : public Action {
public:
    ActionInterval* clone() const override = 0;
    // The action played backwards, or null when it has no reverse.
    virtual ActionInterval* reverse() const { return nullptr; }

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    void step(float dt) override;

    float duration() const { return duration_; }
    double elapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration);

private:
    float duration_;
    double elapsed_ = 0;
};

} // namespace engine
