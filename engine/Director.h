#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <vector>

namespace engine {

class Renderer;
class Scene;
class TransitionScene;

// Owns the scene stack and the frame step. Scene changes asked for during a frame (from
// touches, callbacks or actions of the scene being replaced) take effect in the next step,
// so the caller is never destroyed under its own feet.
class Director {
public:
    enum class ResolutionPolicy { FixedHeight };

    static Director& shared();

    // Window size in pixels (the drawable), then the design size that maps onto it: with a
    // fixed height the design height fills the window and the width follows its aspect.
    void setFrameSize(const Size& pixels);
    const Size& frameSize() const { return frameSize_; }
    void setDesignResolution(float width, float height, ResolutionPolicy policy = ResolutionPolicy::FixedHeight);
    const Size& designResolution() const { return design_; }
    // In design units; the design resolution itself until a frame size is known.
    Size visibleSize() const;
    Size winSize() const { return visibleSize(); }
    // Pixels per design unit.
    float contentScale() const;
    // Window pixels with y down → design units with y up.
    Vec2 convertToDesign(const Vec2& windowPixels) const;

    // The first scene enters at once; the rest wait for the next step.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // The scene underneath stays alive (not cleaned up) until it is shown again.
    void pushScene(Scene* scene);
    // Does nothing when only one scene is on the stack.
    void popScene();
    // The scene that is or is becoming current: during a transition, the incoming scene,
    // so overlays added now stay once the transition ends.
    Scene* runningScene() const;
    // What is drawn: the transition while one runs, else the running scene.
    Scene* drawnScene() const;
    bool isInTransition() const { return transition_.get() != nullptr; }
    size_t sceneStackSize() const { return stack_.size(); }

    // Paused: steps let no time pass for the scheduler (actions, callbacks, transitions).
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    // Whether the shell should keep producing frames.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds > 0 ? seconds : animationInterval_; }
    double animationInterval() const { return animationInterval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // One frame of logic: the scheduler with dt, pending scene changes, the autorelease pool.
    void step(float dt);
    // Begins a frame on the window, draws the drawn scene and ends the frame.
    void drawFrame(Renderer& renderer);
    // Draws the drawn scene into whatever target is current.
    void visitScene(Renderer& renderer);

    // Exits and cleans up every scene, forgets pending changes (the shell at quit, tests).
    void end();

    // Called by a transition whose time is up.
    void transitionDidFinish(TransitionScene* transition);

private:
    enum class Op { Replace, Push, Pop };
    struct Pending {
        Op op;
        RefPtr<Scene> scene;
    };

    Director() = default;
    void apply(const Pending& change);
    void show(Scene* scene, bool cleanupOutgoing, bool push);
    void finishTransition();

    Size frameSize_;
    Size design_{960, 640};
    std::vector<RefPtr<Scene>> stack_;
    RefPtr<TransitionScene> transition_;
    bool transitionDone_ = false;
    std::vector<Pending> pending_;
    bool paused_ = false;
    bool animating_ = true;
    bool displayStats_ = false;
    double animationInterval_ = 1.0 / 60;
};

} // namespace engine
