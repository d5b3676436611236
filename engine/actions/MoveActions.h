#pragma once

#include "engine/Geometry.h"
#include "engine/actions/Action.h"

namespace engine {

// Moves go through the node's setPosition, so nodes that constrain their position keep doing so.

// Moves by a fixed offset from where the node stood when the action started.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}
    MoveBy* clone() const override { return create(duration(), delta_); }
    MoveBy* reverse() const override { return create(duration(), -delta_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_;
    Vec2 delta_;
};

class MoveTo final : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo(float duration, const Vec2& position) : MoveBy(duration, {}), end_(position) {}
    MoveTo* clone() const override { return create(duration(), end_); }
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    Vec2 end_;
};

// A cubic Bézier segment: from the start through two control points to the end.
struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// The points are offsets from where the node stood when the action started.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy(float duration, const BezierConfig& config) : ActionInterval(duration), config_(config) {}
    BezierBy* clone() const override { return create(duration(), config_); }
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 start_;
    BezierConfig config_;
};

// The points are in the parent's space.
class BezierTo final : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo(float duration, const BezierConfig& config) : BezierBy(duration, config), absolute_(config) {}
    BezierTo* clone() const override { return create(duration(), absolute_); }
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    BezierConfig absolute_;
};

} // namespace engine
