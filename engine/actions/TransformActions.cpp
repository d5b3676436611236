/*
 * Records a node's scale or rotation at start, derives the change from it, and sets start plus
 * change times progress on each update. Scaling by a factor differs from scaling to a value only
 * in its deltas, so both share one update.
 */
#include "engine/actions/TransformActions.h"

#include "engine/Node.h"

#include <cmath>

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    return makeAutoreleased<ScaleTo>(duration, scaleX, scaleY);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    startX_ = target->scaleX();
    startY_ = target->scaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t)
{
    if (target()) target()->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY)
{
    return makeAutoreleased<ScaleBy>(duration, scaleX, scaleY);
}

ScaleBy* ScaleBy::reverse() const
{
    if (endX_ == 0 || endY_ == 0) return nullptr;
    return create(duration(), 1 / endX_, 1 / endY_);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // Here endX_ and endY_ hold factors, so the deltas from the base call are replaced: start 2
    // with factor 3 gives 2 * 3 - 2 = 4, ending at 6.
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

RotateTo* RotateTo::create(float duration, float degrees) { return makeAutoreleased<RotateTo>(duration, degrees); }

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Whole turns of the current angle are dropped so the node never spins more than half a turn.
    start_ = std::fmod(target->rotation(), 360.0f);
    delta_ = end_ - start_;
    // fmod leaves a value between -360 and 360, so one correction below is enough: from 350 to 10,
    // -340 becomes 20. Exactly 180 or -180 is kept, and its sign sets the direction.
    delta_ = std::fmod(delta_, 360.0f);
    if (delta_ > 180) delta_ -= 360;
    if (delta_ < -180) delta_ += 360;
}

void RotateTo::update(float t)
{
    // The end state reads the asked angle, not an equivalent one a turn away.
    if (target()) target()->setRotation(t == 1 ? end_ : start_ + delta_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) { return makeAutoreleased<RotateBy>(duration, degrees); }

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Whole turns are kept here: 720 degrees from 90 ends at 810.
    start_ = target->rotation();
}

void RotateBy::update(float t)
{
    if (target()) target()->setRotation(start_ + delta_ * t);
}

} // namespace engine
