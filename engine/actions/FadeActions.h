#pragma once

#include <cstdint>

#include "engine/actions/Action.h"

namespace engine {

// Changes the node's own opacity from its value at the start to the given one.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
    FadeTo* clone() const override { return create(duration(), end_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t end_;
    uint8_t start_ = 255;
};

// Fades to fully opaque from the current opacity (set it to 0 first to fade in from nothing).
class FadeIn final : public FadeTo {
public:
    static FadeIn* create(float duration);
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
    FadeIn* clone() const override { return create(duration()); }
    FadeTo* reverse() const override;
};

// Fades to fully transparent from the current opacity.
class FadeOut final : public FadeTo {
public:
    static FadeOut* create(float duration);
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
    FadeOut* clone() const override { return create(duration()); }
    FadeTo* reverse() const override;
};

} // namespace engine
