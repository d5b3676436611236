/*
 * Takes scenes through their enter, exit and cleanup callbacks and drives each frame. Replace,
 * push and pop requests are queued; step advances the scheduler, completes a transition that has
 * reported its end, applies the queue and drains the autorelease pool, in that order. A running
 * transition is held apart from the stack, whose top is still the outgoing scene until
 * finishTransition puts the incoming one in place.
 */
#include "engine/Director.h"

#include "engine/Scene.h"
#include "engine/Scheduler.h"
#include "engine/render/Renderer.h"
#include "engine/transitions/TransitionScene.h"

namespace engine {

Director& Director::shared()
{
    static Director director;
    return director;
}

void Director::setFrameSize(const Size& pixels)
{
    frameSize_ = pixels;
}

void Director::setDesignResolution(float width, float height, ResolutionPolicy)
{
    // Sizes that are not positive are ignored, which keeps design_.height fit to divide by in
    // contentScale.
    if (width > 0 && height > 0) design_ = {width, height};
}

Size Director::visibleSize() const
{
    if (frameSize_.width <= 0 || frameSize_.height <= 0) return design_;
    // A 1920 x 1080 window with a design height of 640 gives about 1137.8 x 640.
    return {design_.height * frameSize_.width / frameSize_.height, design_.height};
}

float Director::contentScale() const
{
    return frameSize_.height > 0 ? frameSize_.height / design_.height : 1.0f;
}

Vec2 Director::convertToDesign(const Vec2& windowPixels) const
{
    // The fixed height fills the window exactly, so there is no letterbox to take off.
    float scale = contentScale();
    float height = frameSize_.height > 0 ? frameSize_.height : design_.height;
    // With a frame height of 1280 and a scale of 2, window y 0 becomes 640, the top edge.
    return {windowPixels.x / scale, (height - windowPixels.y) / scale};
}

void Director::runWithScene(Scene* scene)
{
    if (!scene) return;
    if (stack_.empty() && !transition_) {
        stack_.emplace_back(scene);
        scene->dispatchEnter();
        scene->dispatchEnterTransitionDidFinish();
        return;
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene)
{
    if (scene) pending_.push_back({Op::Replace, scene});
}

void Director::pushScene(Scene* scene)
{
    if (scene) pending_.push_back({Op::Push, scene});
}

void Director::popScene()
{
    pending_.push_back({Op::Pop, nullptr});
}

Scene* Director::runningScene() const
{
    if (transition_) return transition_->inScene();
    return stack_.empty() ? nullptr : stack_.back().get();
}

Scene* Director::drawnScene() const
{
    if (transition_) return transition_.get();
    return stack_.empty() ? nullptr : stack_.back().get();
}

void Director::step(float dt)
{
    if (!paused_) Scheduler::shared().update(dt);
    if (transitionDone_) finishTransition();
    // Changes asked for while applying these (from onEnter, say) wait for the next step.
    std::vector<Pending> changes;
    changes.swap(pending_);
    for (const auto& change : changes) apply(change);
    // Comes last, so autoreleased objects made during the update and the scene changes last until
    // both are done.
    AutoreleasePool::drain();
}

void Director::apply(const Pending& change)
{
    // A change during a transition first completes it, so no scene is left half entered.
    if (transition_) finishTransition();
    switch (change.op) {
    case Op::Replace:
        if (stack_.empty()) {
            runWithScene(change.scene.get());
            return;
        }
        show(change.scene.get(), true, false);
        break;
    case Op::Push:
        if (stack_.empty()) {
            runWithScene(change.scene.get());
            return;
        }
        show(change.scene.get(), false, true);
        break;
    case Op::Pop: {
        if (stack_.size() < 2) return;
        // This reference keeps the scene alive for its exit callbacks after the stack has let go
        // of it.
        RefPtr<Scene> old = stack_.back();
        stack_.pop_back();
        old->dispatchExitTransitionDidStart();
        old->dispatchExit();
        old->dispatchCleanup();
        Scene* top = stack_.back().get();
        top->dispatchEnter();
        top->dispatchEnterTransitionDidFinish();
        break;
    }
    }
}

void Director::show(Scene* scene, bool cleanupOutgoing, bool push)
{
    RefPtr<Scene> old = stack_.back();
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        transition->setOutScene(old.get(), push);
        // Set before dispatchEnter, along with the cleared flag, so that an end reported from
        // inside it is matched and not lost.
        transition_ = transition;
        transitionDone_ = false;
        transition->dispatchEnter();
        return;
    }
    old->dispatchExitTransitionDidStart();
    old->dispatchExit();
    // A scene that is pushed over exits without cleanup, because a later pop enters it again.
    if (cleanupOutgoing) old->dispatchCleanup();
    if (push)
        stack_.emplace_back(scene);
    else
        stack_.back() = scene;
    scene->dispatchEnter();
    scene->dispatchEnterTransitionDidFinish();
}

void Director::transitionDidFinish(TransitionScene* transition)
{
    // Only marks the end, so the transition is not torn down inside its own call. A report from a
    // transition that is no longer current is ignored.
    if (transition == transition_.get()) transitionDone_ = true;
}

void Director::finishTransition()
{
    // Emptying the member before any callback runs means a nested call finds no transition and
    // returns.
    RefPtr<TransitionScene> transition = std::move(transition_);
    transition_ = nullptr;
    transitionDone_ = false;
    if (!transition) return;
    // Both scenes are held here because the stack slot is overwritten and the transition lets go
    // of its outgoing scene below.
    RefPtr<Scene> out(transition->outScene());
    RefPtr<Scene> in(transition->inScene());
    if (out) {
        out->dispatchExit();
        if (!transition->keepsOutgoing()) out->dispatchCleanup();
    }
    // A kept outgoing scene stays on the stack beneath the incoming one; otherwise its slot is
    // reused and the stack size does not change.
    if (transition->keepsOutgoing() || stack_.empty())
        stack_.push_back(in);
    else
        stack_.back() = in;
    in->dispatchEnterTransitionDidFinish();
    transition->dispatchExit();
    transition->dispatchCleanup();
    transition->setOutScene(nullptr, false);
}

void Director::drawFrame(Renderer& renderer)
{
    // Until a frame width is known, the design size serves as the pixel size.
    Size pixels = frameSize_.width > 0 ? frameSize_ : design_;
    renderer.beginFrame(pixels, visibleSize());
    visitScene(renderer);
    renderer.endFrame();
}

void Director::visitScene(Renderer& renderer)
{
    if (Scene* scene = drawnScene()) scene->visit(renderer, Transform{});
}

void Director::end()
{
    pending_.clear();
    // Finishing first puts the incoming scene on the stack, so the loop below exits and cleans it
    // up too.
    if (transition_) finishTransition();
    while (!stack_.empty()) {
        RefPtr<Scene> scene = stack_.back();
        stack_.pop_back();
        scene->dispatchExitTransitionDidStart();
        scene->dispatchExit();
        scene->dispatchCleanup();
    }
    AutoreleasePool::drain();
}

} // namespace engine
