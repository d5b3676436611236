/*
 * Draws the outgoing scene directly, then renders the incoming one into a reused offscreen picture
 * and lays that on top, its opacity following progress.
 */
#include "engine/transitions/TransitionCrossFade.h"

#include "engine/RenderTexture.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <cmath>

namespace engine {

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene)
{
    return scene ? makeAutoreleased<TransitionCrossFade>(duration, scene) : nullptr;
}

TransitionCrossFade::TransitionCrossFade(float duration, Scene* scene) : TransitionScene(duration, scene) {}

TransitionCrossFade::~TransitionCrossFade() = default;

void TransitionCrossFade::drawScenes(Renderer& renderer, const Transform& world, float progress)
{
    if (outScene()) outScene()->visit(renderer, world);
    // Made on the first draw, when the content size is needed; a failed creation leaves it null,
    // so the next draw tries again.
    if (!picture_) {
        Size size = contentSize();
        picture_ = RenderTexture::create(int(std::ceil(size.width)), int(std::ceil(size.height)));
        if (picture_) picture_->setPosition({picture_->pixelWidth() / 2.0f, picture_->pixelHeight() / 2.0f});
    }
    if (!picture_ || !picture_->beginWithClear({0, 0, 0, 0})) {
        // No offscreen target: cut over half-way rather than show nothing.
        if (progress >= 0.5f) inScene()->visit(renderer, world);
        return;
    }
    picture_->drawNode(inScene());
    picture_->end();
    // The added 0.5 rounds to nearest, so progress 0.5 gives 128; the clamp keeps the cast within
    // 0 to 255.
    picture_->sprite()->setOpacity(static_cast<uint8_t>(std::clamp(progress, 0.0f, 1.0f) * 255.0f + 0.5f));
    picture_->visit(renderer, world);
}

} // namespace engine
