/*
 * Reduces a stream of progress updates to one execute() per start, whatever the progress value.
 * Starting re-arms the fired_ flag; the first update that finds a target sets it and runs the
 * subclass's effect.
 */
#include "engine/actions/InstantActions.h"

#include "engine/Node.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    fired_ = false;
}

void ActionInstant::update(float t)
{
    // A sequence or repeat may bring a finished instant to its end again; it must not fire twice.
    if (fired_ || !target()) return;
    // Set before execute(), so that a call-back which leads back into update() finds the flag up
    // and cannot fire again.
    fired_ = true;
    execute();
}

CallFunc* CallFunc::create(std::function<void()> fn, Ref* keepAlive)
{
    return makeAutoreleased<CallFunc>(std::move(fn), keepAlive);
}

void CallFunc::execute()
{
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn, Ref* keepAlive)
{
    return makeAutoreleased<CallFuncN>(std::move(fn), keepAlive);
}

void CallFuncN::execute()
{
    if (fn_) fn_(target());
}

CallFuncO* CallFuncO::create(std::function<void(Ref*)> fn, Ref* object)
{
    return makeAutoreleased<CallFuncO>(std::move(fn), object);
}

void CallFuncO::execute()
{
    // A null object is passed on as null, so the function must accept that if the action was
    // created without one.
    if (fn_) fn_(object_.get());
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return makeAutoreleased<RemoveSelf>(cleanup); }

void RemoveSelf::execute()
{
    if (target()) target()->removeFromParent(cleanup_);
}

Show* Show::create() { return makeAutoreleased<Show>(); }
ActionInterval* Show::reverse() const { return Hide::create(); }
// Relies on update() having checked the target before it calls execute().
void Show::execute() { target()->setVisible(true); }

Hide* Hide::create() { return makeAutoreleased<Hide>(); }
ActionInterval* Hide::reverse() const { return Show::create(); }
void Hide::execute() { target()->setVisible(false); }

} // namespace engine
