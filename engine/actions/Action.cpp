#include "engine/actions/Action.h"

#include <algorithm>

namespace engine {

namespace {
// Frame times add up in floating point: 60 steps of 1/60 s must end a 1-second action.
constexpr double kTimeSlack = 1e-6;
} // namespace

ActionInterval::ActionInterval(float duration) : duration_(std::max(0.0f, duration)) {}

void ActionInterval::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    elapsed_ = 0;
}

bool ActionInterval::isDone() const { return elapsed_ + kTimeSlack >= duration_; }

void ActionInterval::step(float dt)
{
    elapsed_ += dt;
    float t = isDone() ? 1.0f : static_cast<float>(std::max(0.0, elapsed_ / duration_));
    update(t);
}

} // namespace engine
