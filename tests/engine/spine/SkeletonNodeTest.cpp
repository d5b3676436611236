#include "tests/engine/spine/SpineFixture.h"

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/TextureCache.h"
#include "engine/spine/SkeletonNode.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class SkeletonNodeTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = spine_fixture::writeFiles("node"); }
    void TearDown() override
    {
        AutoreleasePool::drain();
        spine::SkeletonCache::shared().removeAll();
        TextureCache::shared().removeAllTextures();
    }
    SkeletonNode* make() { return SkeletonNode::create(dir_ + "fixture.json", dir_ + "fixture.atlas"); }

    std::string dir_;
};

} // namespace

TEST_F(SkeletonNodeTest, DataIsCachedByPath)
{
    EXPECT_FALSE(spine::SkeletonCache::shared().contains(dir_ + "fixture.json", dir_ + "fixture.atlas"));
    // Made and dropped at once, the way effects are preloaded.
    ASSERT_TRUE(make());
    AutoreleasePool::drain();
    EXPECT_TRUE(spine::SkeletonCache::shared().contains(dir_ + "fixture.json", dir_ + "fixture.atlas"));
    RefPtr<SkeletonNode> a = make();
    RefPtr<SkeletonNode> b = make();
    ASSERT_TRUE(a && b);
    AutoreleasePool::drain();
    EXPECT_EQ(a->refCount(), 1u) << "nothing else holds a node that was never shown";
    EXPECT_EQ(&a->skeleton().data(), &b->skeleton().data());
    EXPECT_EQ(spine::SkeletonCache::shared().count(), 1u);
    ASSERT_EQ(a->assets().pages.size(), 1u);
    EXPECT_TRUE(a->assets().pages[0]) << "the page picture is loaded beside the atlas";

    EXPECT_FALSE(SkeletonNode::create(dir_ + "missing.json", dir_ + "fixture.atlas"));
    std::ofstream(dir_ + "broken.json") << "{";
    EXPECT_FALSE(SkeletonNode::create(dir_ + "broken.json", dir_ + "fixture.atlas"));
}

// Page names come from downloaded files: one that leaves the atlas's directory is not loaded.
TEST_F(SkeletonNodeTest, PageNamesStayInTheAtlasDirectory)
{
    std::ofstream(dir_ + "escape.atlas") << "\n../gdt_spine_node/fixture.png\nsize: 64,64\nbody\n  xy: 0, 0\n  size: 16, 16\n";
    auto assets = spine::SkeletonCache::shared().load(dir_ + "fixture.json", dir_ + "escape.atlas");
    ASSERT_TRUE(assets);
    ASSERT_EQ(assets->pages.size(), 1u);
    EXPECT_FALSE(assets->pages[0]);
}

TEST_F(SkeletonNodeTest, SkinsAndPictureOverridesArePerNode)
{
    SkeletonNode* a = make();
    SkeletonNode* b = make();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->setSkin("red"));
    EXPECT_FALSE(a->setSkin("purple"));
    EXPECT_EQ(a->skeleton().slots()[0].attachment->path, "body_red");
    EXPECT_EQ(b->skeleton().slots()[0].attachment->path, "body");
    // The red skin has no weapon: the default skin's stays.
    EXPECT_TRUE(a->skeleton().slots()[1].attachment);
}

// Mirroring is a negative x scale of the node; the pose itself stays in skeleton space.
TEST_F(SkeletonNodeTest, RegionCornersFollowBonesAndMirroring)
{
    SkeletonNode* node = make();
    ASSERT_TRUE(node);
    // Weapon: 20 × 8 centred 10 to the right of the arm at (10, 30).
    std::vector<Vec2> c = node->regionCorners("weapon");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0].x, 10, 1e-4);
    EXPECT_NEAR(c[0].y, 26, 1e-4);
    EXPECT_NEAR(c[3].x, 30, 1e-4);
    EXPECT_NEAR(c[3].y, 34, 1e-4);

    node->setAnimation(0, "pose_b", true); // arm turned 60°
    node->update(0);
    c = node->regionCorners("weapon");
    // Its bottom-left corner, (0, -4) from the arm, turns to (4 sin 60°, -4 cos 60°).
    EXPECT_NEAR(c[0].x, 10 + 4 * 0.8660254f, 1e-3);
    EXPECT_NEAR(c[0].y, 30 - 2, 1e-3);

    Node* parent = Node::create();
    parent->addChild(node);
    node->setScaleX(-1);
    const Vec2 mirrored = node->nodeToWorldTransform().apply(c[3]);
    EXPECT_NEAR(mirrored.x, -c[3].x, 1e-3);
    EXPECT_NEAR(mirrored.y, c[3].y, 1e-3);
}

// A skeleton draws around its origin: its bounds enclose every region it shows, so the test
// driver can find it on screen.
TEST_F(SkeletonNodeTest, ContentBoundsEncloseTheShownRegions)
{
    SkeletonNode* node = make();
    ASSERT_TRUE(node);
    const Rect bounds = node->contentBounds();
    for (Vec2 p : node->regionCorners("weapon")) {
        EXPECT_GE(p.x, bounds.minX() - 1e-4);
        EXPECT_LE(p.x, bounds.maxX() + 1e-4);
        EXPECT_GE(p.y, bounds.minY() - 1e-4);
        EXPECT_LE(p.y, bounds.maxY() + 1e-4);
    }
    EXPECT_GT(bounds.size.width, 0);
    EXPECT_GT(bounds.size.height, 0);
    EXPECT_NEAR(bounds.maxX(), 30, 1e-4) << "the weapon reaches furthest right";
}

// An effect removes itself when its animation ends; the node survives until its update returns.
TEST_F(SkeletonNodeTest, NodeMayRemoveItselfFromItsEndListener)
{
    RefPtr<Node> parent = Node::create();
    SkeletonNode* effect = make();
    ASSERT_TRUE(effect);
    parent->addChild(effect);
    AutoreleasePool::drain();
    bool ended = false;
    effect->setAnimation(0, "attack", false)->setEndListener([&](spine::TrackEntry&) {
        ended = true;
        effect->removeFromParent();
    });
    int hits = 0;
    effect->setEventListener([&](spine::TrackEntry&, const spine::Event& e) { hits += e.name() == "hit"; });
    for (int i = 0; i < 40 && !ended; ++i) effect->update(1.0f / 64);
    EXPECT_TRUE(ended);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(parent->childCount(), 0u);
}

// Time reaches the node through the scheduler once it runs, scaled by the node's time scale.
TEST_F(SkeletonNodeTest, SchedulerDrivesTheAnimation)
{
    RefPtr<Node> root = Node::create();
    SkeletonNode* node = make();
    ASSERT_TRUE(node);
    root->addChild(node);
    root->dispatchEnter();
    node->setTimeScale(0.5f);
    spine::TrackEntryPtr idle = node->setAnimation(0, "idle", true);
    for (int i = 0; i < 32; ++i) Scheduler::shared().update(1.0f / 64);
    EXPECT_NEAR(idle->trackTime(), 0.25, 1e-4);
    root->dispatchExit();
    root->removeAllChildren();
}
