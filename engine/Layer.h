#pragma once

#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

namespace engine {

// A full-window node that can take touches. While touch handling is on and the layer is in
// the running scene it is registered with the dispatcher: one touch at a time (targeted) or
// all touches of a phase at once (standard), at its priority.
class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate {
public:
    enum class TouchMode { AllAtOnce, OneByOne };

    static Layer* create();
    Layer();

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Changing these while registered registers again with the new values.
    void setTouchMode(TouchMode mode);
    TouchMode touchMode() const { return touchMode_; }
    void setTouchPriority(int priority);
    int touchPriority() const { return touchPriority_; }
    // One-by-one mode only: a claimed touch is hidden from every later receiver.
    void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return swallowsTouches_; }

    void onEnter() override;
    void onExit() override;

    // Touch handlers; a layer claims nothing unless a subclass says so.
    bool touchBegan(Touch* touch) override { return false; }

    std::string kindName() const override { return "Layer"; }

protected:
    // Subclasses may register differently (another kind or priority).
    virtual void registerWithTouchDispatcher();
    void unregisterFromTouchDispatcher();

private:
    void refreshRegistration();

    bool touchEnabled_ = false;
    TouchMode touchMode_ = TouchMode::AllAtOnce;
    int touchPriority_ = 0;
    bool swallowsTouches_ = true;
};

} // namespace engine
