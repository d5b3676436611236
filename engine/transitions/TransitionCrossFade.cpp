#include "engine/transitions/TransitionCrossFade.h"

namespace engine {

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene)
{
    return scene ? makeAutoreleased<TransitionCrossFade>(duration, scene) : nullptr;
}

void TransitionCrossFade::drawScenes(Renderer& renderer, const Transform& world, float progress)
{
    if (progress < 0.5f) {
        if (outScene()) outScene()->visit(renderer, world);
        darken(renderer, world, progress * 2);
    } else {
        inScene()->visit(renderer, world);
        darken(renderer, world, (1 - progress) * 2);
    }
}

} // namespace engine
