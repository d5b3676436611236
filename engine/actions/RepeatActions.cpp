#include "engine/actions/RepeatActions.h"

#include <algorithm>

namespace engine {

Repeat* Repeat::create(ActionInterval* action, unsigned times)
{
    return action ? makeAutoreleased<Repeat>(action, times) : nullptr;
}

Repeat::Repeat(ActionInterval* action, unsigned times)
    : ActionInterval(action->duration() * static_cast<float>(times)), inner_(action), times_(times)
{
}

Repeat* Repeat::reverse() const
{
    ActionInterval* back = inner_->reverse();
    return back ? create(back, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop()
{
    if (completed_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    Node* node = target();
    // A zero-length inner action runs all its repetitions as soon as the repeat is updated.
    double done = inner_->duration() > 0 ? static_cast<double>(t) * times_ : times_;
    // Progress arrives as a float: allow for its rounding so a round does not end a frame late.
    double slack = 1e-6 * (times_ + 1.0);
    while (completed_ < times_ && done + slack >= completed_ + 1) {
        inner_->update(1.0f);
        if (!target()) return;  // a call-back stopped this repeat
        inner_->stop();
        if (++completed_ < times_) inner_->startWithTarget(node);
    }
    if (completed_ < times_) inner_->update(static_cast<float>(std::max(0.0, done - completed_)));
}

void Repeat::finish()
{
    if (completed_ < times_) inner_->update(1.0f);
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return action ? makeAutoreleased<RepeatForever>(action) : nullptr;
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop()
{
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt)
{
    inner_->step(dt);
    if (!target() || !inner_->isDone()) return;
    // Carry the time past the end into the next round; at most one new round per step, so a
    // zero-length action runs once a frame.
    double over = inner_->elapsed() - inner_->duration();
    inner_->stop();
    inner_->startWithTarget(target());
    if (over > 0 && inner_->duration() > 0) inner_->step(static_cast<float>(over));
}

void RepeatForever::finish() { inner_->update(1.0f); }

Speed* Speed::create(Action* action, float speed) { return action ? makeAutoreleased<Speed>(action, speed) : nullptr; }

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop()
{
    inner_->stop();
    Action::stop();
}

void Speed::step(float dt) { inner_->step(dt * speed_); }

} // namespace engine
