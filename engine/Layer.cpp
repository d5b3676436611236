/*
 * Keeps a layer's touch registration in step with its settings and with whether it is running.
 * Entering registers it if touch is on, and leaving removes it. A setter that changes a value
 * while the layer runs removes the old registration and makes a new one; before that, the value is
 * only stored for onEnter() to use.
 */
#include "engine/Layer.h"

#include "engine/Director.h"

namespace engine {

Layer* Layer::create()
{
    return makeAutoreleased<Layer>();
}

Layer::Layer()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::shared().visibleSize());
}

void Layer::setTouchEnabled(bool enabled)
{
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    refreshRegistration();
}

void Layer::setTouchMode(TouchMode mode)
{
    if (touchMode_ == mode) return;
    touchMode_ = mode;
    refreshRegistration();
}

void Layer::setTouchPriority(int priority)
{
    if (touchPriority_ == priority) return;
    touchPriority_ = priority;
    refreshRegistration();
}

void Layer::setSwallowsTouches(bool swallows)
{
    if (swallowsTouches_ == swallows) return;
    swallowsTouches_ = swallows;
    refreshRegistration();
}

void Layer::refreshRegistration()
{
    if (!isRunning()) return;
    unregisterFromTouchDispatcher();
    if (touchEnabled_) registerWithTouchDispatcher();
}

void Layer::registerWithTouchDispatcher()
{
    auto& dispatcher = TouchDispatcher::shared();
    if (touchMode_ == TouchMode::OneByOne)
        dispatcher.addTargetedDelegate(this, touchPriority_, swallowsTouches_);
    else
        dispatcher.addStandardDelegate(this, touchPriority_);
}

// Removes both kinds, because after a mode change touchMode_ already holds the new mode and no
// longer tells which kind was registered.
void Layer::unregisterFromTouchDispatcher()
{
    auto& dispatcher = TouchDispatcher::shared();
    dispatcher.removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    dispatcher.removeDelegate(static_cast<StandardTouchDelegate*>(this));
}

void Layer::onEnter()
{
    if (touchEnabled_) registerWithTouchDispatcher();
    Node::onEnter();
}

void Layer::onExit()
{
    unregisterFromTouchDispatcher();
    Node::onExit();
}

} // namespace engine
