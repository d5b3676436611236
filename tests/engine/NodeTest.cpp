#include "FrameStep.h"

#include "engine/Node.h"
#include "engine/actions/Actions.h"

#include <gmock/gmock.h>

#include <cstddef>

using namespace engine;
using ::testing::ElementsAre;

namespace {

std::vector<int> tagsOf(const Node* parent)
{
    std::vector<int> tags;
    for (const Node* child : parent->children()) tags.push_back(child->tag());
    return tags;
}

// Records every lifecycle hook under its name.
class HookNode : public Node {
public:
    HookNode(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    static HookNode* create(const std::string& name, std::vector<std::string>& log)
    {
        return makeAutoreleased<HookNode>(name, log);
    }
    void onEnter() override
    {
        Node::onEnter();
        log_.push_back("enter " + name_);
        if (onEnterExtra) onEnterExtra();
    }
    void onEnterTransitionDidFinish() override
    {
        Node::onEnterTransitionDidFinish();
        log_.push_back("shown " + name_);
    }
    void onExitTransitionDidStart() override
    {
        Node::onExitTransitionDidStart();
        log_.push_back("leaving " + name_);
    }
    void onExit() override
    {
        log_.push_back("exit " + name_);
        Node::onExit();
    }
    void draw(Renderer&, const Transform&) override { log_.push_back("draw " + name_); }
    std::function<void()> onEnterExtra;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

} // namespace

// Children are ordered by z, equal z by arrival; reordering puts a child behind its new z peers.
TEST_F(FrameTest, ChildrenOrderByZThenArrival)
{
    RefPtr<Node> parent = Node::create();
    auto add = [&](int z, int tag) { parent->addChild(Node::create(), z, tag); };
    add(0, 1);
    add(-1, 2);
    add(5, 3);
    add(0, 4);
    add(2147483647, 5);
    add(-1, 6);
    EXPECT_THAT(tagsOf(parent.get()), ElementsAre(2, 6, 1, 4, 3, 5));

    parent->reorderChild(parent->childByTag(1), 0);
    EXPECT_THAT(tagsOf(parent.get()), ElementsAre(2, 6, 4, 1, 3, 5));
    parent->reorderChild(parent->childByTag(5), -1);
    EXPECT_THAT(tagsOf(parent.get()), ElementsAre(2, 6, 5, 4, 1, 3));
    EXPECT_EQ(parent->childByTag(5)->zOrder(), -1);

    parent->removeChildByTag(4);
    EXPECT_THAT(tagsOf(parent.get()), ElementsAre(2, 6, 5, 1, 3));
    EXPECT_EQ(parent->childByTag(4), nullptr);
    EXPECT_EQ(parent->childByTag(Node::kNoTag), nullptr);
}

// A node has one parent and never becomes its own descendant; removal drops the parent's reference.
TEST_F(FrameTest, ChildHasOneParentAndIsOwnedByIt)
{
    RefPtr<Node> a = Node::create();
    RefPtr<Node> b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    b->addChild(child);
    a->addChild(a.get());
    RefPtr<Node> grandchild = Node::create();
    child->addChild(grandchild.get());
    grandchild->addChild(a.get());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(child->parent(), a.get());
    EXPECT_EQ(b->childCount(), 0u);
    EXPECT_EQ(a->childCount(), 1u);

    AutoreleasePool::drain();
    EXPECT_EQ(child->refCount(), 1u);  // the parent's reference only
    child->retain();
    child->removeFromParent();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->refCount(), 1u);
    child->release();
}

// Enter runs parents before children, exit children before parents; every node once.
TEST_F(FrameTest, LifecycleHooksRunInTreeOrder)
{
    RefPtr<HookNode> a = HookNode::create("A", log);
    HookNode* b = HookNode::create("B", log);
    HookNode* c = HookNode::create("C", log);
    HookNode* d = HookNode::create("D", log);
    a->addChild(b);
    b->addChild(c);
    a->addChild(d, -1);
    EXPECT_TRUE(log.empty());  // nothing enters outside a running tree

    stage->addChild(a.get());
    EXPECT_THAT(log, ElementsAre("enter A", "enter D", "enter B", "enter C", "shown A", "shown D", "shown B", "shown C"));
    EXPECT_TRUE(c->isRunning());

    log.clear();
    a->removeFromParent();
    EXPECT_THAT(log, ElementsAre("leaving A", "leaving D", "leaving B", "leaving C", "exit D", "exit C", "exit B", "exit A"));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(c->isRunning());
}

// A child added from inside its parent's onEnter enters once, and a detached subtree waits
// for its transition until it is attached to a stage whose transition finished.
TEST_F(FrameTest, ChildAddedDuringEnterEntersOnce)
{
    RefPtr<HookNode> a = HookNode::create("A", log);
    a->onEnterExtra = [&] { a->addChild(HookNode::create("late", log)); };
    RefPtr<Node> hidden = Node::create();  // not running, transition not finished
    hidden->addChild(a.get());
    EXPECT_TRUE(log.empty());

    stage->addChild(hidden.get());
    EXPECT_THAT(log, ElementsAre("enter A", "enter late", "shown A", "shown late"));
}

// Draw order: children with negative z, then the node, then the others.
TEST_F(FrameTest, VisitDrawsNegativeZFirst)
{
    RefPtr<HookNode> root = HookNode::create("root", log);
    root->addChild(HookNode::create("front", log), 1);
    root->addChild(HookNode::create("back", log), -1);
    root->addChild(HookNode::create("level", log), 0);
    HookNode* hidden = HookNode::create("hidden", log);
    hidden->addChild(HookNode::create("underHidden", log));
    hidden->setVisible(false);
    root->addChild(hidden, 2);
    // These nodes draw nothing, so the renderer is never touched and needs no GL context.
    alignas(Renderer*) std::byte storage[4096];
    root->visit(*reinterpret_cast<Renderer*>(storage), Transform{});
    EXPECT_THAT(log, ElementsAre("draw back", "draw root", "draw level", "draw front"));
}

// Position, anchor, scale and rotation compose into the node-to-parent transform, and the
// conversions between scene and node space invert each other.
TEST_F(FrameTest, TransformsAndSpaceConversion)
{
    Node* parent = addNode();
    parent->setContentSize({200, 100});
    parent->setAnchorPoint({0.5f, 0.5f});
    parent->setPosition({480, 320});
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize({10, 10});
    child->setPosition({50, 50});
    child->setRotation(90);  // clockwise
    parent->addChild(child);

    // The parent's content bottom-left sits at 480 - 200, 320 - 100.
    Vec2 p = parent->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(p.x, 280);
    EXPECT_FLOAT_EQ(p.y, 220);
    Rect box = parent->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 280);
    EXPECT_FLOAT_EQ(box.size.width, 400);
    EXPECT_FLOAT_EQ(box.size.height, 200);

    // Child point (10, 0), turned a quarter clockwise, points down: (50, 40) in the parent.
    Vec2 inParent = child->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(inParent.x, 50, 1e-4);
    EXPECT_NEAR(inParent.y, 40, 1e-4);
    // Its bounding box takes the turned corners: the content now reaches down from the position.
    Rect turned = child->boundingBox();
    EXPECT_NEAR(turned.origin.x, 50, 1e-4);
    EXPECT_NEAR(turned.origin.y, 40, 1e-4);
    EXPECT_NEAR(turned.size.width, 10, 1e-4);
    EXPECT_NEAR(turned.size.height, 10, 1e-4);
    Vec2 world = child->convertToWorldSpace({3, 7});
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 3, 1e-3);
    EXPECT_NEAR(back.y, 7, 1e-3);

    // Touch containment in node space: (0, 0) to the content size, scaled with the parent.
    Vec2 local = parent->convertToNodeSpace({679, 419});
    EXPECT_TRUE(Rect(0, 0, 200, 100).contains(local));
    EXPECT_FALSE(Rect(0, 0, 200, 100).contains(parent->convertToNodeSpace({681, 419})));

    // Ignoring the anchor, the position places the bottom-left corner; scaling still pivots on the anchor.
    parent->setScale(1);
    parent->setIgnoreAnchorPointForPosition(true);
    p = parent->convertToWorldSpace({0, 0});
    EXPECT_FLOAT_EQ(p.x, 480);
    EXPECT_FLOAT_EQ(p.y, 320);
}

// Displayed opacity multiplies down every cascading link, through any node kind.
TEST_F(FrameTest, CascadingOpacityThroughSubtree)
{
    Node* page = addNode();
    HookNode* row = HookNode::create("row", log);  // another node kind in the middle
    Node* icon = Node::create();
    page->addChild(row);
    row->addChild(icon);
    page->setCascadeOpacityEnabled(true);
    row->setCascadeOpacityEnabled(true);

    struct Case {
        uint8_t page, row, icon, expectedRow, expectedIcon;
    };
    const Case cases[] = {
        {255, 255, 255, 255, 255}, {0, 255, 255, 0, 0}, {128, 255, 255, 128, 128},
        {128, 128, 255, 64, 64},   {255, 128, 128, 128, 64}, {255, 0, 200, 0, 0}, {51, 255, 100, 51, 20},
    };
    for (const Case& c : cases) {
        page->setOpacity(c.page);
        row->setOpacity(c.row);
        icon->setOpacity(c.icon);
        EXPECT_EQ(row->displayedOpacity(), c.expectedRow) << int(c.page) << "/" << int(c.row);
        EXPECT_EQ(icon->displayedOpacity(), c.expectedIcon) << int(c.page) << "/" << int(c.row);
    }

    // A link that does not cascade stops the product there; a fade on the page reaches the icon.
    row->setOpacity(255);
    icon->setOpacity(255);
    row->setCascadeOpacityEnabled(false);
    page->setOpacity(0);
    EXPECT_EQ(row->displayedOpacity(), 0);
    EXPECT_EQ(icon->displayedOpacity(), 255);
    row->setCascadeOpacityEnabled(true);
    page->runAction(FadeIn::create(1));
    step(0.5f);
    EXPECT_EQ(icon->displayedOpacity(), 128);
    EXPECT_EQ(icon->opacity(), 255);
}

// Removal with clean-up stops the actions and callbacks of the whole subtree; without it,
// they wait while the node is away and go on when it returns.
TEST_F(FrameTest, RemovalWithCleanupStopsActionsAndSchedules)
{
    int ticks = 0;
    auto prepare = [&](Node* node) {
        node->runAction(MoveBy::create(1, {100, 0}));
        node->schedule("tick", [&](float) { ++ticks; });
    };
    Node* parent = addNode();
    Node* child = Node::create();
    parent->addChild(child);
    prepare(parent);
    prepare(child);
    step(0.25f);
    EXPECT_EQ(ticks, 2);

    parent->retain();
    parent->removeFromParent(false);
    step(0.25f);
    EXPECT_EQ(ticks, 2);
    EXPECT_FLOAT_EQ(child->position().x, 25);
    stage->addChild(parent);
    step(0.25f);
    EXPECT_EQ(ticks, 4);
    EXPECT_FLOAT_EQ(child->position().x, 50);

    parent->removeFromParent(true);
    EXPECT_EQ(parent->numberOfRunningActions(), 0u);
    EXPECT_EQ(child->numberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    stage->addChild(parent);
    step(0.25f);
    EXPECT_EQ(ticks, 4);
    EXPECT_FLOAT_EQ(child->position().x, 50);
    parent->release();
}

// A detached node with nothing scheduled goes away with its last reference; one with
// running actions is kept until they end.
TEST_F(FrameTest, CreatedNodesGoAwayAtFrameEndUnlessKept)
{
    struct Probe : Node {
        explicit Probe(bool& gone) : gone_(gone) {}
        ~Probe() override { gone_ = true; }
        bool& gone_;
    };
    bool looseGone = false, animatedGone = false;
    makeAutoreleased<Probe>(looseGone);
    Probe* animated = makeAutoreleased<Probe>(animatedGone);
    animated->runAction(Sequence::create({DelayTime::create(0.5f), RemoveSelf::create()}));
    stage->addChild(animated);
    step(0.25f);
    EXPECT_TRUE(looseGone);
    EXPECT_FALSE(animatedGone);
    step(0.25f);
    EXPECT_EQ(stage->childCount(), 0u);
    EXPECT_TRUE(animatedGone);
}

// Nodes that remove themselves from inside their own exit hook, update or call-back stay valid
// until the call returns, and go away afterwards.
TEST_F(FrameTest, NodesMayRemoveThemselvesFromInside)
{
    struct SelfRemoving : Node {
        explicit SelfRemoving(int& gone) : gone_(gone) {}
        ~SelfRemoving() override { ++gone_; }
        void onExit() override
        {
            Node::onExit();
            removeFromParent();
        }
        void update(float) override
        {
            removeFromParent();
            setVisible(false);  // still alive here
        }
        int& gone_;
    };
    int gone = 0;
    Node* holder = addNode();
    holder->addChild(makeAutoreleased<SelfRemoving>(gone));
    auto* updating = makeAutoreleased<SelfRemoving>(gone);
    stage->addChild(updating);
    updating->scheduleUpdate();
    auto* animated = makeAutoreleased<SelfRemoving>(gone);
    stage->addChild(animated);
    animated->runAction(CallFuncN::create([](Node* n) {
        n->removeFromParent();
        n->setOpacity(0);
    }));
    AutoreleasePool::drain();

    holder->removeAllChildren();
    EXPECT_EQ(gone, 1);
    step(0.1f);
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(stage->childCount(), 1u);
}
