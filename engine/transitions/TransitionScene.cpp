/*
 * Runs a timed change between two scenes: onEnter wakes the incoming scene and blocks touches,
 * update turns elapsed time into a progress from 0 to 1, and visit hands that progress to the
 * subclass's drawing. At full progress it tells the director once.
 */
#include "engine/transitions/TransitionScene.h"

#include "engine/Director.h"
#include "engine/LayerColor.h"

#include <algorithm>

namespace engine {

TransitionScene::TransitionScene(float duration, Scene* inScene) : duration_(std::max(0.0f, duration)), in_(inScene) {}

void TransitionScene::setOutScene(Scene* outgoing, bool keepOutgoing)
{
    out_ = outgoing;
    keepOutgoing_ = keepOutgoing;
}

void TransitionScene::onEnter()
{
    Scene::onEnter();
    block_ = TouchDispatcher::shared().block();
    if (out_) out_->dispatchExitTransitionDidStart();
    if (in_) in_->dispatchEnter();
    scheduleUpdate();
}

void TransitionScene::onExit()
{
    block_.release();
    Scene::onExit();
}

void TransitionScene::update(float dt)
{
    if (finished_) return;
    elapsed_ += dt;
    // A zero duration counts as complete here, without dividing by it.
    progress_ = duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f;
    if (progress_ >= 1.0f) {
        finished_ = true;
        unscheduleUpdate();
        Director::shared().transitionDidFinish(this);
    }
}

void TransitionScene::visit(Renderer& renderer, const Transform& parentWorld)
{
    if (!isVisible()) return;
    drawScenes(renderer, parentWorld, progress_);
}

void TransitionScene::darken(Renderer& renderer, const Transform& world, float amount)
{
    // Adding 0.5 rounds to the nearest step: an amount of 0.5 gives 128, not 127.
    auto alpha = static_cast<uint8_t>(std::clamp(amount, 0.0f, 1.0f) * 255.0f + 0.5f);
    LayerColor::fillRect(renderer, world, contentSize(), {0, 0, 0, alpha});
}

} // namespace engine
