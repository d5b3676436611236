/*
 * The ease keeps the time itself and drives its inner action through update, not step.
 */
#include "engine/actions/Eases.h"

namespace engine {

// Needs a non-null inner; the create functions check.
ActionEase::ActionEase(ActionInterval* inner) : ActionInterval(inner->duration()), inner_(inner) {}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop()
{
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    // Curves may miss 0 and 1 by rounding.
    inner_->update(t == 0 || t == 1 ? t : ease(t));
}

} // namespace engine
