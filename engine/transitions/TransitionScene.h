#pragma once

#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"

namespace engine {

// A scene that shows the change from the running scene to `inScene` over `duration` seconds
// of scheduler time. Order of the hooks: at the start the outgoing scene hears
// onExitTransitionDidStart and the incoming one onEnter; at the end the outgoing one hears
// onExit and the incoming one onEnterTransitionDidFinish. Touches are blocked meanwhile.
// Subclasses only draw; the scenes' own nodes are never moved or recoloured.
class TransitionScene : public Scene {
public:
    TransitionScene(float duration, Scene* inScene);

    float duration() const { return duration_; }
    Scene* inScene() const { return in_.get(); }
    Scene* outScene() const { return out_.get(); }
    // 0 at the start, 1 when the time is up.
    float progress() const { return progress_; }

    // The director hands over the outgoing scene just before the transition enters.
    void setOutScene(Scene* outgoing, bool keepOutgoing);
    bool keepsOutgoing() const { return keepOutgoing_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const Transform& parentWorld) override;
    std::string kindName() const override { return "TransitionScene"; }

protected:
    virtual void drawScenes(Renderer& renderer, const Transform& world, float progress) = 0;
    // A black veil over the whole visible area.
    void darken(Renderer& renderer, const Transform& world, float amount);

private:
    float duration_;
    float elapsed_ = 0;
    float progress_ = 0;
    bool finished_ = false;
    bool keepOutgoing_ = false;
    RefPtr<Scene> in_;
    RefPtr<Scene> out_;
    TouchDispatcher::Block block_;
};

} // namespace engine
