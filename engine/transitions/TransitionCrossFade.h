#pragma once

#include "engine/transitions/TransitionScene.h"

namespace engine {

class RenderTexture;

// The incoming scene appears over the outgoing one at a growing opacity. It is drawn whole
// offscreen first, so its overlapping nodes do not show through one another.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);
    TransitionCrossFade(float duration, Scene* scene);
    ~TransitionCrossFade() override;
    std::string kindName() const override { return "TransitionCrossFade"; }

protected:
    void drawScenes(Renderer& renderer, const Transform& world, float progress) override;

private:
    RefPtr<RenderTexture> picture_;
};

} // namespace engine
