#pragma once

#include "engine/Ref.h"
#include "engine/actions/Action.h"
#include "engine/actions/EaseCurves.h"

namespace engine {

// Plays an inner action with its progress bent by an ease curve. Progress 0 and 1 pass through
// unchanged, so the inner action starts and ends exactly where it would without the ease.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* inner() const { return inner_.get(); }

protected:
    explicit ActionEase(ActionInterval* inner);
    virtual float ease(float t) const = 0;

private:
    RefPtr<ActionInterval> inner_;
};

// An ease by a fixed curve: EaseSineIn::create(action).
template <float (*Curve)(float)>
class CurveEase final : public ActionEase {
public:
    static CurveEase* create(ActionInterval* inner) { return inner ? makeAutoreleased<CurveEase>(inner) : nullptr; }
    explicit CurveEase(ActionInterval* inner) : ActionEase(inner) {}
    CurveEase* clone() const override { return create(this->inner()->clone()); }

protected:
    float ease(float t) const override { return Curve(t); }
};

// An ease by a curve with a rate: EaseIn::create(action, 2).
template <float (*Curve)(float, float)>
class RateEase final : public ActionEase {
public:
    static RateEase* create(ActionInterval* inner, float rate)
    {
        return inner ? makeAutoreleased<RateEase>(inner, rate) : nullptr;
    }
    RateEase(ActionInterval* inner, float rate) : ActionEase(inner), rate_(rate) {}
    RateEase* clone() const override { return create(this->inner()->clone(), rate_); }
    float rate() const { return rate_; }

protected:
    float ease(float t) const override { return Curve(t, rate_); }

private:
    float rate_;
};

using EaseIn = RateEase<&easing::rateIn>;
using EaseOut = RateEase<&easing::rateOut>;
using EaseInOut = RateEase<&easing::rateInOut>;
using EaseSineIn = CurveEase<&easing::sineIn>;
using EaseSineOut = CurveEase<&easing::sineOut>;
using EaseSineInOut = CurveEase<&easing::sineInOut>;
using EaseExponentialIn = CurveEase<&easing::exponentialIn>;
using EaseExponentialOut = CurveEase<&easing::exponentialOut>;
using EaseExponentialInOut = CurveEase<&easing::exponentialInOut>;
using EaseBackIn = CurveEase<&easing::backIn>;
using EaseBackOut = CurveEase<&easing::backOut>;
using EaseBackInOut = CurveEase<&easing::backInOut>;
using EaseBounceIn = CurveEase<&easing::bounceIn>;
using EaseBounceOut = CurveEase<&easing::bounceOut>;
using EaseBounceInOut = CurveEase<&easing::bounceInOut>;

} // namespace engine
