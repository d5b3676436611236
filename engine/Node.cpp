/*
 * Keeps a tree of retained nodes, walks lifecycle events through it, composes transforms and
 * opacity up the parent chain, and draws in z order. Adding or detaching a child edits the sorted
 * child list and, when the parent is running, drives the child's subtree through the enter or exit
 * hooks. Those hooks flip running_ and paused_, and paused_ is passed to the shared Scheduler and
 * ActionManager with new work, so work registered before a node enters waits for resume(). Hooks
 * may edit the tree during a walk, so the traversals hold references and use snapshots.
 */
#include "engine/Node.h"

#include "engine/ActionManager.h"
#include "engine/Scheduler.h"
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

Node* Node::create() { return makeAutoreleased<Node>(); }

Node::Node() = default;

Node::~Node()
{
    // Nothing of this node is scheduled or running here: both managers retain their targets.
    for (Node* child : children_) {
        // A child that someone else still retains outlives this node, so its back pointer is
        // cleared before the reference is given up.
        child->parent_ = nullptr;
        child->release();
    }
}

// Expects children_ to be sorted and the child not to be in it, since the binary search relies on
// z order. With z values 0, 0, 1, a new child of z 0 lands at index 2.
void Node::insertChild(Node* child, int z)
{
    child->zOrder_ = z;
    // The newest arrival goes after every sibling of the same z.
    auto pos = std::upper_bound(children_.begin(), children_.end(), z,
                                [](int zValue, const Node* n) { return zValue < n->zOrder_; });
    children_.insert(pos, child);
}

void Node::addChild(Node* child, int z, int tag)
{
    if (!child || child->parent_) return;
    // A node cannot become its own descendant: the tree would loop.
    for (const Node* n = this; n; n = n->parent_)
        if (n == child) return;
    child->retain();
    insertChild(child, z);
    if (tag != kNoTag) child->tag_ = tag;
    // The parent is set before the hooks run, so onEnter can already walk up the tree. Under a
    // parent that is not running no hook is called here; the parent's own dispatchEnter brings the
    // child in later.
    child->parent_ = this;
    if (running_) {
        child->dispatchEnter();
        // A child that joins after the parent's transition has ended would otherwise miss this
        // event; before that, the parent's own traversal delivers it.
        if (transitionFinished_) child->dispatchEnterTransitionDidFinish();
    }
}

// The exit hooks run while the child is still attached, then cleanup, then the unlink. The index
// is only good until the hooks run, so the child is looked up again before erasing.
void Node::detachChild(size_t index, bool cleanup)
{
    Node* child = children_[index];
    // The exit hooks may remove the child themselves; it must outlive this call.
    RefPtr<Node> keep(child);
    if (running_ && child->running_) {
        child->dispatchExitTransitionDidStart();
        child->dispatchExit();
    }
    if (cleanup) child->dispatchCleanup();
    // The exit hooks may have changed the child list.
    auto it = std::find(children_.begin(), children_.end(), child);
    // A hook that removed the child ran a nested detach, which already dropped the list's
    // reference; releasing again would unbalance the count.
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChild(Node* child, bool cleanup)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) detachChild(static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = childByTag(tag)) removeChild(child, cleanup);
}

void Node::removeFromParent(bool cleanup)
{
    if (parent_) parent_->removeChild(this, cleanup);
}

// Detaches without going through the virtual removeChild, so an override of that is not called
// here.
void Node::removeAllChildren(bool cleanup)
{
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::reorderChild(Node* child, int z)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    insertChild(child, z);
}

Node* Node::childByTag(int tag) const
{
    if (tag == kNoTag) return nullptr;
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::setPosition(const Vec2& position) { position_ = position; }
void Node::setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }
void Node::setScale(float scale) { scaleX_ = scaleY_ = scale; }
void Node::setScale(float scaleX, float scaleY)
{
    scaleX_ = scaleX;
    scaleY_ = scaleY;
}
void Node::setScaleX(float scaleX) { scaleX_ = scaleX; }
void Node::setScaleY(float scaleY) { scaleY_ = scaleY; }
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setContentSize(const Size& size) { contentSize_ = size; }

Transform Node::nodeToParentTransform() const
{
    // position ∘ rotation ∘ scale ∘ (−anchor): the anchor point is the pivot that sits at the
    // position (or, ignoring it, the bottom-left corner does).
    Vec2 anchor = anchorPointInPoints();
    Vec2 origin = ignoreAnchorPointForPosition_ ? position_ + anchor : position_;
    float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;  // clockwise on screen
    float cosR = std::cos(radians), sinR = std::sin(radians);
    Transform t;
    t.a = cosR * scaleX_;
    t.b = sinR * scaleX_;
    t.c = -sinR * scaleY_;
    t.d = cosR * scaleY_;
    // With a 100 by 50 node, anchor (0.5, 0.5), scale 2, no rotation and position (200, 100), the
    // anchor is (50, 25) in points, so tx is 200 − 100 = 100 and ty is 100 − 50 = 50. The anchor
    // point then maps back to (200, 100).
    t.tx = origin.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = origin.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

Transform Node::nodeToWorldTransform() const
{
    Transform t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Transform Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

Rect Node::boundingBox() const
{
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

uint8_t Node::displayedOpacity() const
{
    unsigned value = opacity_;
    // Stops at the first ancestor that does not cascade, ignoring it and everything above it.
    // Adding 127 rounds to nearest: 128 under a cascading parent of 128 gives 16511 / 255 = 64.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_)
        value = (value * p->opacity_ + 127) / 255;
    return static_cast<uint8_t>(value);
}

void Node::onEnter()
{
    running_ = true;
    resume();
}

void Node::onEnterTransitionDidFinish() { transitionFinished_ = true; }

void Node::onExitTransitionDidStart() {}

// Pausing instead of stopping keeps the actions and callbacks, so a node detached without cleanup
// picks them up on its next onEnter.
void Node::onExit()
{
    pause();
    running_ = false;
    transitionFinished_ = false;
}

void Node::cleanup()
{
    stopAllActions();
    unscheduleAllSelectors();
}

void Node::dispatchEnter()
{
    if (running_) return;
    RefPtr<Node> keep(this);
    onEnter();
    forEachChild([](Node* child) {
        // A child added inside onEnter after running_ was set has already entered through
        // addChild.
        if (!child->running_) child->dispatchEnter();
    });
}

void Node::dispatchEnterTransitionDidFinish()
{
    RefPtr<Node> keep(this);
    onEnterTransitionDidFinish();
    forEachChild([](Node* child) { child->dispatchEnterTransitionDidFinish(); });
}

void Node::dispatchExitTransitionDidStart()
{
    RefPtr<Node> keep(this);
    onExitTransitionDidStart();
    forEachChild([](Node* child) { child->dispatchExitTransitionDidStart(); });
}

void Node::dispatchExit()
{
    if (!running_) return;
    RefPtr<Node> keep(this);
    forEachChild([](Node* child) { child->dispatchExit(); });
    onExit();
}

void Node::dispatchCleanup()
{
    RefPtr<Node> keep(this);
    cleanup();
    forEachChild([](Node* child) { child->dispatchCleanup(); });
}

void Node::forEachChild(const std::function<void(Node*)>& fn)
{
    // A snapshot holding references: the hooks may add or remove children.
    std::vector<RefPtr<Node>> snapshot(children_.begin(), children_.end());
    // A child that an earlier hook removed fails the parent check and is skipped; one added
    // meanwhile is not in the snapshot.
    for (const RefPtr<Node>& child : snapshot)
        if (child->parent_ == this) fn(child.get());
}

Action* Node::runAction(Action* action) { return ActionManager::shared().addAction(action, this, paused_); }

void Node::stopAllActions() { ActionManager::shared().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action)
{
    if (action && action->target() == this) ActionManager::shared().removeAction(action);
}

void Node::stopActionByTag(int tag) { ActionManager::shared().removeActionByTag(tag, this); }

Action* Node::actionByTag(int tag) const { return ActionManager::shared().actionByTag(tag, this); }

size_t Node::numberOfRunningActions() const { return ActionManager::shared().numberOfRunningActionsInTarget(this); }

void Node::finishAction(Action* action)
{
    if (action && action->target() == this) ActionManager::shared().finishAction(action);
}

void Node::scheduleUpdate(int priority)
{
    // The callback captures a bare pointer, which holds because the scheduler retains its target;
    // going through update() reaches the subclass override.
    Scheduler::shared().scheduleUpdate(this, priority, paused_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { Scheduler::shared().unscheduleUpdate(this); }

void Node::schedule(const std::string& key, std::function<void(float)> callback, float interval, unsigned repeat,
                    float delay)
{
    Scheduler::shared().schedule(this, key, std::move(callback), interval, repeat, delay, paused_);
}

void Node::scheduleOnce(const std::string& key, std::function<void(float)> callback, float delay)
{
    // A repeat of 0 means no runs after the first, so the callback fires once.
    schedule(key, std::move(callback), 0, 0, delay);
}

void Node::unschedule(const std::string& key) { Scheduler::shared().unschedule(this, key); }

void Node::unscheduleAllSelectors() { Scheduler::shared().unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const { return Scheduler::shared().isScheduled(this, key); }

void Node::pause()
{
    paused_ = true;
    Scheduler::shared().pauseTarget(this);
    ActionManager::shared().pauseTarget(this);
}

void Node::resume()
{
    paused_ = false;
    Scheduler::shared().resumeTarget(this);
    ActionManager::shared().resumeTarget(this);
}

void Node::visit(Renderer& renderer, const Transform& parentWorld)
{
    if (!visible_) return;
    Transform world = parentWorld * nodeToParentTransform();
    size_t i = 0;
    // The list is sorted by z, so this loop ends at the first child with z 0 or more, and the
    // second loop carries on from the same index.
    for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i) children_[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

} // namespace engine
