#pragma once

#include "engine/transitions/TransitionScene.h"

namespace engine {

// The outgoing scene gives way to the incoming one. Drawn as a dip through black (out to
// black in the first half, black to in in the second) until scenes can be drawn offscreen.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);
    using TransitionScene::TransitionScene;
    std::string kindName() const override { return "TransitionCrossFade"; }

protected:
    void drawScenes(Renderer& renderer, const Transform& world, float progress) override;
};

} // namespace engine
