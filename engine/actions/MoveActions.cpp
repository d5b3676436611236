/*
 * Places a node on a straight line or a cubic curve by computing start plus offset afresh on each
 * update, so rounding errors do not add up. The variants with absolute points turn them into
 * offsets at start, once the base class has recorded start_, and then share the inherited update.
 */
#include "engine/actions/MoveActions.h"

#include "engine/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return makeAutoreleased<MoveBy>(duration, delta); }

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->position();
}

void MoveBy::update(float t)
{
    if (target()) target()->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return makeAutoreleased<MoveTo>(duration, position); }

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    // Needs the start_ set by the base call: from (10, 0) to (50, 20) the offset is (40, 20).
    delta_ = end_ - start_;
}

namespace {
// One coordinate of the curve. The four weights sum to 1; for 0, 0, 10, 10 at t = 0.5 the result
// is 3.75 + 1.25 = 5.
float bezierAt(float a, float b, float c, float d, float t)
{
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
} // namespace

BezierBy* BezierBy::create(float duration, const BezierConfig& config)
{
    return makeAutoreleased<BezierBy>(duration, config);
}

BezierBy* BezierBy::reverse() const
{
    // The same curve walked from its end back to the start, as offsets from the end.
    const BezierConfig& c = config_;
    // The control points swap places: with end (10, 0) and first control point (2, 5), the new
    // second one is (-8, 5).
    return create(duration(), {c.controlPoint2 - c.endPosition, c.controlPoint1 - c.endPosition, -c.endPosition});
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->position();
}

void BezierBy::update(float t)
{
    if (!target()) return;
    const BezierConfig& c = config_;
    Vec2 offset{bezierAt(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
                bezierAt(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t)};
    target()->setPosition(start_ + offset);
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config)
{
    return makeAutoreleased<BezierTo>(duration, config);
}

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    // absolute_ stays untouched, so a restart from another position works out new offsets.
    config_ = {absolute_.controlPoint1 - start_, absolute_.controlPoint2 - start_, absolute_.endPosition - start_};
}

} // namespace engine
