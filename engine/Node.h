#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Renderer;
class Action;

// A node of the scene graph. A node owns (retains) its children; children are kept ordered by
// z, then by the order they were added or last reordered. Every node carries colour and opacity,
// so a cascading opacity reaches every node kind.
//
// Lifecycle: when a subtree joins a running parent, onEnter runs top-down (a parent's onEnter
// finishes before its children's run); onExit runs bottom-up (children first). The dispatch*
// functions drive that traversal; overrides of the on* hooks must call the Node version.
class Node : public Ref {
public:
    static constexpr int kNoTag = -1;
    static constexpr unsigned kRepeatForever = UINT_MAX;

    static Node* create();
    Node();
    ~Node() override;

    // Children. A node that already has a parent, or is an ancestor of this one, is not added.
    virtual void addChild(Node* child, int z = 0, int tag = kNoTag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    // Moves the child behind every sibling of the same z.
    virtual void reorderChild(Node* child, int z);
    Node* childByTag(int tag) const;
    const std::vector<Node*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Node* parent() const { return parent_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int zOrder() const { return zOrder_; }

    // Geometry. Rotation is in degrees, clockwise.
    virtual void setPosition(const Vec2& position);
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    const Vec2& position() const { return position_; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& anchorPoint() const { return anchorPoint_; }
    Vec2 anchorPointInPoints() const { return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height}; }
    // When set, the position places the node's bottom-left corner instead of its anchor point.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }
    void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX);
    void setScaleY(float scaleY);
    // The uniform scale; meaningful when x and y scale are equal.
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    virtual void setRotation(float degrees);
    float rotation() const { return rotation_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setContentSize(const Size& size);
    const Size& contentSize() const { return contentSize_; }
    // The content rectangle in the parent's space (axis-aligned bounds when rotated).
    Rect boundingBox() const;
    // What the node shows, in its own space: its content rectangle, unless the kind draws
    // around its origin (a skeleton). The test driver finds visible nodes by it.
    virtual Rect contentBounds() const { return {0, 0, contentSize_.width, contentSize_.height}; }

    Transform nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Transform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    // Colour and opacity. The displayed opacity is the node's own times its parent's displayed
    // opacity when the parent cascades; colour does not cascade.
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& color() const { return color_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t opacity() const { return opacity_; }
    uint8_t displayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    // Lifecycle hooks.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops this node's actions and scheduled callbacks (not its children's).
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Subtree traversals for the lifecycle; the director calls these on scenes.
    void dispatchEnter();
    void dispatchEnterTransitionDidFinish();
    void dispatchExitTransitionDidStart();
    void dispatchExit();
    void dispatchCleanup();

    // Actions. A node that is not running keeps its actions paused until it enters.
    // Returns the action that runs: a copy when the given one already runs on another node.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* actionByTag(int tag) const;
    size_t numberOfRunningActions() const;
    // Brings a running action to its end state and stops it; for a repeat, its inner action.
    void finishAction(Action* action);

    // Scheduling. Callbacks of a node that is not running (or is paused) wait until it runs.
    // `repeat` counts the runs after the first; kRepeatForever runs until unscheduled.
    // Scheduling an existing key again replaces it, including a pending once-callback.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    void schedule(const std::string& key, std::function<void(float)> callback, float interval = 0,
                  unsigned repeat = kRepeatForever, float delay = 0);
    void scheduleOnce(const std::string& key, std::function<void(float)> callback, float delay);
    void unschedule(const std::string& key);
    void unscheduleAllSelectors();
    bool isScheduled(const std::string& key) const;
    // Pauses this node's callbacks and actions, not its children's.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // Drawing: children with negative z, then this node, then the others.
    virtual void visit(Renderer& renderer, const Transform& parentWorld);
    virtual void draw(Renderer& renderer, const Transform& world) {}

    // Introspection for the test driver and scene dumps.
    virtual std::string kindName() const { return "Node"; }
    virtual std::string displayedText() const { return {}; }
    virtual std::string displayedImageName() const { return {}; }

private:
    void insertChild(Node* child, int z);
    void detachChild(size_t index, bool cleanup);
    void forEachChild(const std::function<void(Node*)>& fn);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    int tag_ = kNoTag;
    int zOrder_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchorPointForPosition_ = false;
    bool visible_ = true;

    Color3B color_;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;

    bool running_ = false;
    bool transitionFinished_ = false;
    // Starts paused: nothing runs before the node enters.
    bool paused_ = true;
};

} // namespace engine
