/*
 * Interpolates a node's opacity from the value read at start to a fixed end; fading in and fading
 * out only fix that end at 255 or 0, and each reverses into the other.
 */
#include "engine/actions/FadeActions.h"

#include "engine/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return makeAutoreleased<FadeTo>(duration, opacity); }

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    start_ = target->opacity();
}

void FadeTo::update(float t)
{
    if (!target()) return;
    // Eases that overshoot would wrap a byte around: clamp instead.
    float value = start_ + (static_cast<float>(end_) - start_) * t;
    // Rounding comes before the cast, which would cut the fraction off: halfway from 255 to 0 is
    // 127.5, stored as 128.
    target()->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) { return makeAutoreleased<FadeIn>(duration); }
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration()); }

FadeOut* FadeOut::create(float duration) { return makeAutoreleased<FadeOut>(duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration()); }

} // namespace engine
