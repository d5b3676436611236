/*
 * Slides the outgoing scene down to uncover the incoming one, darkening it on the way.
 */
#include "engine/transitions/TransitionFadeDown.h"

namespace engine {

TransitionFadeDown* TransitionFadeDown::create(float duration, Scene* scene)
{
    return scene ? makeAutoreleased<TransitionFadeDown>(duration, scene) : nullptr;
}

void TransitionFadeDown::drawScenes(Renderer& renderer, const Transform& world, float progress)
{
    inScene()->visit(renderer, world);
    if (!outScene()) return;
    // At height 600, progress 0.5 drops it by 150 and progress 1 by the full 600.
    float drop = progress * progress * contentSize().height;  // eased in: slow, then fast
    Transform slid = world * Transform{1, 0, 0, 1, 0, -drop};
    outScene()->visit(renderer, slid);
    darken(renderer, slid, progress * 0.8f);
}

} // namespace engine
