#include "engine/TouchDispatcher.h"

#include <algorithm>

namespace engine {

namespace {

template <class Delegate>
Ref* asRef(Delegate* delegate)
{
    return dynamic_cast<Ref*>(delegate);
}

} // namespace

TouchDispatcher& TouchDispatcher::shared()
{
    static TouchDispatcher dispatcher;
    return dispatcher;
}

std::shared_ptr<TouchDispatcher::Handler> TouchDispatcher::newHandler(Ref* keepAlive, int priority, bool swallows)
{
    auto handler = std::make_shared<Handler>();
    handler->keepAlive = keepAlive;
    handler->priority = priority;
    handler->swallows = swallows;
    return handler;
}

void TouchDispatcher::insert(HandlerList& list, std::shared_ptr<Handler> handler)
{
    // Before the first entry with a larger number or an equal one: the newest of equals
    // leads, so a window opened later at the same priority is served first.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const auto& h) { return h->priority >= handler->priority; });
    list.insert(at, std::move(handler));
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    if (!delegate) return;
    removeDelegate(delegate);
    auto handler = newHandler(asRef(delegate), priority, swallowsTouches);
    handler->targeted = delegate;
    insert(targeted_, std::move(handler));
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority)
{
    if (!delegate) return;
    removeDelegate(delegate);
    auto handler = newHandler(asRef(delegate), priority, false);
    handler->standard = delegate;
    insert(standard_, std::move(handler));
}

void TouchDispatcher::removeDelegate(TargetedTouchDelegate* delegate)
{
    // The entry keeps its reference until a dispatch in progress lets go of its snapshot,
    // so a receiver that removes itself inside its handler is not destroyed under its feet.
    std::erase_if(targeted_, [&](const auto& h) {
        if (h->targeted != delegate) return false;
        h->removed = true;
        return true;
    });
}

void TouchDispatcher::removeDelegate(StandardTouchDelegate* delegate)
{
    std::erase_if(standard_, [&](const auto& h) {
        if (h->standard != delegate) return false;
        h->removed = true;
        return true;
    });
}

void TouchDispatcher::removeAllDelegates()
{
    for (auto& h : targeted_) h->removed = true;
    for (auto& h : standard_) h->removed = true;
    targeted_.clear();
    standard_.clear();
    touches_.clear();
}

bool TouchDispatcher::isRegistered(const TargetedTouchDelegate* delegate) const
{
    return std::any_of(targeted_.begin(), targeted_.end(), [&](const auto& h) { return h->targeted == delegate; });
}

bool TouchDispatcher::isRegistered(const StandardTouchDelegate* delegate) const
{
    return std::any_of(standard_.begin(), standard_.end(), [&](const auto& h) { return h->standard == delegate; });
}

TouchDispatcher::Block& TouchDispatcher::Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        release();
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void TouchDispatcher::Block::release()
{
    if (!held_) return;
    held_ = false;
    auto& dispatcher = TouchDispatcher::shared();
    if (dispatcher.blockers_ > 0) --dispatcher.blockers_;
}

TouchDispatcher::Block TouchDispatcher::block()
{
    ++blockers_;
    Block b;
    b.held_ = true;
    return b;
}

void TouchDispatcher::touchesBegan(const std::vector<TouchPoint>& points)
{
    if (!isDispatchEvents()) return;

    // An id that is still down means the shell lost its end: close the old touch first.
    std::vector<TouchPoint> stale;
    for (const auto& p : points)
        if (auto it = touches_.find(p.id); it != touches_.end()) stale.push_back({p.id, it->second.touch->location()});
    if (!stale.empty()) dispatch(Phase::Cancelled, stale);

    std::vector<Touch*> began;
    for (const auto& p : points) {
        if (touches_.count(p.id)) continue;  // the same id twice in one call
        RefPtr<Touch> touch(new Touch(p.id, p.location));
        touch->release();  // the table's reference is the only one
        began.push_back(touch.get());
        touches_[p.id] = ActiveTouch{touch, false};
    }
    if (began.empty()) return;

    HandlerList targeted = targeted_;
    TouchSet unswallowed;
    for (Touch* touch : began) {
        RefPtr<Touch> hold(touch);
        bool swallowed = false;
        for (const auto& h : targeted) {
            if (h->removed) continue;
            if (!h->targeted->touchBegan(touch)) continue;
            // A receiver that removed itself while claiming gets no later phases, but its
            // touch is still taken: a picker that answers and closes must not let the tap
            // fall through to the page beneath.
            if (!h->removed) h->claimed.push_back(touch->id());
            if (h->swallows) {
                swallowed = true;
                break;
            }
        }
        if (auto it = touches_.find(touch->id()); it != touches_.end()) it->second.swallowed = swallowed;
        if (!swallowed) unswallowed.push_back(touch);
    }
    if (unswallowed.empty()) return;

    std::vector<RefPtr<Touch>> hold(unswallowed.begin(), unswallowed.end());
    HandlerList standard = standard_;
    for (const auto& h : standard) {
        if (h->removed) continue;
        h->standard->touchesBegan(unswallowed);
    }
}

void TouchDispatcher::touchesMoved(const std::vector<TouchPoint>& points) { dispatch(Phase::Moved, points); }
void TouchDispatcher::touchesEnded(const std::vector<TouchPoint>& points) { dispatch(Phase::Ended, points); }
void TouchDispatcher::touchesCancelled(const std::vector<TouchPoint>& points) { dispatch(Phase::Cancelled, points); }

void TouchDispatcher::dispatch(Phase phase, const std::vector<TouchPoint>& points)
{
    bool finishing = phase != Phase::Moved;
    bool deliver = isDispatchEvents();

    std::vector<RefPtr<Touch>> hold;
    TouchSet touches;
    TouchSet unswallowed;
    for (const auto& p : points) {
        auto it = touches_.find(p.id);
        if (it == touches_.end()) continue;
        Touch* touch = it->second.touch.get();
        if (std::find(touches.begin(), touches.end(), touch) != touches.end()) continue;
        touch->moveTo(p.location);
        hold.push_back(it->second.touch);
        touches.push_back(touch);
        if (!it->second.swallowed) unswallowed.push_back(touch);
        // Finished touches leave the table before any handler runs, so a handler that starts
        // a new touch with the same id cannot be confused with this one.
        if (finishing) touches_.erase(it);
    }
    if (touches.empty()) return;

    HandlerList targeted = targeted_;
    for (Touch* touch : touches) {
        for (const auto& h : targeted) {
            auto claim = std::find(h->claimed.begin(), h->claimed.end(), touch->id());
            if (claim == h->claimed.end()) continue;
            if (finishing) h->claimed.erase(claim);
            // While dispatching is off the claim is forgotten without a word, as the switch
            // exists to keep taps from acting while an overlay animates.
            if (h->removed || !deliver) continue;
            switch (phase) {
            case Phase::Moved: h->targeted->touchMoved(touch); break;
            case Phase::Ended: h->targeted->touchEnded(touch); break;
            case Phase::Cancelled: h->targeted->touchCancelled(touch); break;
            }
        }
    }

    if (unswallowed.empty() || !deliver) return;
    HandlerList standard = standard_;
    for (const auto& h : standard) {
        if (h->removed) continue;
        switch (phase) {
        case Phase::Moved: h->standard->touchesMoved(unswallowed); break;
        case Phase::Ended: h->standard->touchesEnded(unswallowed); break;
        case Phase::Cancelled: h->standard->touchesCancelled(unswallowed); break;
        }
    }
}

} // namespace engine
