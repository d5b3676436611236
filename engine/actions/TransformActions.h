/*
 * Timed actions for a node's scale and rotation, each in an absolute and a relative form. What the
 * caller asked for is kept apart from what is captured at start, so a clone is built from the
 * request alone and a restart measures the node again.
 */
#pragma once

#include "engine/actions/Action.h"

namespace engine {

// Scales to the given x and y scale.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo(float duration, float scaleX, float scaleY) : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}
    ScaleTo* clone() const override { return create(duration(), endX_, endY_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Target scales in ScaleTo but factors in ScaleBy, so code that reads them must know which
    // class it serves.
    float endX_, endY_;
    float startX_ = 1, startY_ = 1;
    // Worked out at each start and only read by update(), which lets ScaleBy change the result by
    // overwriting them.
    float deltaX_ = 0, deltaY_ = 0;
};

// Multiplies the scale the node had when the action started.
class ScaleBy final : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale) { return create(duration, scale, scale); }
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy(float duration, float scaleX, float scaleY) : ScaleTo(duration, scaleX, scaleY) {}
    // The inherited clone would build a ScaleTo and take the factors for target scales.
    ScaleBy* clone() const override { return create(duration(), endX_, endY_); }
    // Null when a factor is 0: that cannot be undone.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Turns to an angle (degrees, clockwise) the short way round.
class RotateTo final : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo(float duration, float degrees) : ActionInterval(duration), end_(degrees) {}
    RotateTo* clone() const override { return create(duration(), end_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Kept exactly as asked, even beyond a full turn, because the last update writes it to the
    // node.
    float end_;
    // Set at start: start_ lies within one turn of 0, and delta_ between -180 and 180.
    float start_ = 0, delta_ = 0;
};

class RotateBy final : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    RotateBy(float duration, float degrees) : ActionInterval(duration), delta_(degrees) {}
    RotateBy* clone() const override { return create(duration(), delta_); }
    RotateBy* reverse() const override { return create(duration(), -delta_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // The requested turn, not shortened, so 720 means two full turns.
    float delta_;
    float start_ = 0;
};

} // namespace engine
