#pragma once

#include "engine/transitions/TransitionScene.h"

namespace engine {

// The outgoing scene darkens and slides down off the screen, gathering speed, uncovering
// the incoming scene beneath it.
class TransitionFadeDown : public TransitionScene {
public:
    static TransitionFadeDown* create(float duration, Scene* scene);
    using TransitionScene::TransitionScene;
    std::string kindName() const override { return "TransitionFadeDown"; }

protected:
    void drawScenes(Renderer& renderer, const Transform& world, float progress) override;
};

} // namespace engine
