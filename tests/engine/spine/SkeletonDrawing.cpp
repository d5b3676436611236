#include "tests/engine/render/RenderFixture.h"
#include "tests/engine/spine/SpineFixture.h"

#include "engine/SpriteFrame.h"
#include "engine/TextureCache.h"
#include "engine/spine/SkeletonNode.h"

#include <fstream>

using namespace engine;

namespace {

class SkeletonDrawing : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        dir_ = spine_fixture::writeFiles("draw");
    }
    void TearDown() override
    {
        spine::SkeletonCache::shared().removeAll();
        RenderFixture::TearDown();
    }
    SkeletonNode* make() { return SkeletonNode::create(dir_ + "fixture.json", dir_ + "fixture.atlas"); }
    Image* draw(Node* root)
    {
        beginFrame();
        root->visit(*renderer_, Transform{});
        return endFrame();
    }

    std::string dir_;
};

} // namespace

// The body (red over yellow) and weapon (green) regions land where the bones put them; a mirrored node
// shows its weapon on the other side; the weapon texture swap shows blue on that node only.
TEST_F(SkeletonDrawing, RegionsWeaponSwapAndMirroring)
{
    RefPtr<Node> root = Node::create();
    SkeletonNode* node = make();
    SkeletonNode* mirrored = make();
    ASSERT_TRUE(node && mirrored);
    node->setPosition({32, 8});
    mirrored->setPosition({32, 8});
    mirrored->setScaleX(-1);
    root->addChild(node);
    root->addChild(mirrored);

    Image* image = draw(root.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(hex(at(image, 32, 36)), hex(rgba(255, 0, 0)));   // the picture's top half, upper
    EXPECT_EQ(hex(at(image, 32, 20)), hex(rgba(255, 255, 0))); // its bottom half, lower
    EXPECT_EQ(hex(at(image, 52, 38)), hex(rgba(0, 255, 0)));
    EXPECT_EQ(hex(at(image, 12, 38)), hex(rgba(0, 255, 0)));
    EXPECT_EQ(hex(at(image, 32, 50)), hex(rgba(0, 0, 0)));

    Image* blue = Image::createWithPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) blue->setRgbaAt(x, y, rgba(0, 0, 255));
    node->setAttachmentTexture("weapon", TextureCache::shared().addImage(blue, "weapon_blue.png"));
    image = draw(root.get());
    EXPECT_EQ(hex(at(image, 52, 38)), hex(rgba(0, 0, 255)));
    EXPECT_EQ(hex(at(image, 12, 38)), hex(rgba(0, 255, 0)));
    EXPECT_EQ(hex(at(image, 32, 36)), hex(rgba(255, 0, 0)));

    // Turning the arm by animation moves the weapon: straight up from the shoulder at (42, 38).
    node->setMix(0);
    node->setAnimation(1, "attack", false)->setTrackTime(0.5f);
    node->update(0);
    image = draw(root.get());
    EXPECT_EQ(hex(at(image, 42, 55)), hex(rgba(0, 0, 255)));
    EXPECT_EQ(hex(at(image, 52, 38)), hex(rgba(0, 0, 0)));
}

// A picture stored turned in the atlas is drawn upright.
TEST_F(SkeletonDrawing, TurnedAtlasRegionsAreDrawnUpright)
{
    RefPtr<Node> root = Node::create();
    SkeletonNode* node = SkeletonNode::create(dir_ + "fixture.json", dir_ + "turned.atlas");
    ASSERT_TRUE(node);
    node->setPosition({32, 8});
    root->addChild(node);
    Image* image = draw(root.get());
    EXPECT_EQ(hex(at(image, 32, 36)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 32, 20)), hex(rgba(255, 255, 0)));
}

// Meshes map their texture coordinates into the region; a weighted mesh follows its bones
// (its top-right corner is half from each of two bones that agree on where it is).
TEST_F(SkeletonDrawing, MeshesDrawTheirRegion)
{
    std::ofstream(dir_ + "mesh.json") << R"({
      "bones": [{"name": "root"}, {"name": "left", "parent": "root", "x": 16, "y": 28},
                {"name": "right", "parent": "root", "x": 48, "y": 28}],
      "slots": [{"name": "plain", "bone": "left", "attachment": "body"},
                {"name": "weighted", "bone": "root", "attachment": "body"}],
      "skins": [{"name": "default", "attachments": {
        "plain": {"body": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                           "vertices": [-8, -16, 8, -16, 8, 16, -8, 16], "width": 16, "height": 32}},
        "weighted": {"body": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                              "vertices": [1, 2, -8, -16, 1, 1, 2, 8, -16, 1, 2, 1, 40, 16, 0.5, 2, 8, 16, 0.5,
                                           1, 2, -8, 16, 1], "width": 16, "height": 32}}}}]
    })";
    RefPtr<Node> root = Node::create();
    SkeletonNode* node = SkeletonNode::create(dir_ + "mesh.json", dir_ + "fixture.atlas");
    ASSERT_TRUE(node);
    root->addChild(node);
    Image* image = draw(root.get());
    for (int x : {16, 48}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(hex(at(image, x, 36)), hex(rgba(255, 0, 0)));
        EXPECT_EQ(hex(at(image, x, 20)), hex(rgba(255, 255, 0)));
        EXPECT_EQ(hex(at(image, x, 48)), hex(rgba(0, 0, 0)));
    }
}

// A skin changes the body's region; a slot image (a sprite frame) overrides whatever region the
// slot's attachment would show, until it is taken away.
TEST_F(SkeletonDrawing, SkinAndSlotImage)
{
    RefPtr<Node> root = Node::create();
    SkeletonNode* node = make();
    ASSERT_TRUE(node);
    node->setPosition({32, 8});
    root->addChild(node);
    ASSERT_TRUE(node->setSkin("red"));
    EXPECT_EQ(hex(at(draw(root.get()), 32, 20)), hex(rgba(0, 0, 255)));

    Texture* page = node->assets().pages[0].get();
    ASSERT_TRUE(node->setSlotImage("body", SpriteFrame::create(page, Rect(16, 0, 16, 16))));
    EXPECT_EQ(hex(at(draw(root.get()), 32, 20)), hex(rgba(0, 255, 0)));
    EXPECT_FALSE(node->setSlotImage("tail", SpriteFrame::create(page, Rect(16, 0, 16, 16))));
    node->setSlotImage("body", nullptr);
    EXPECT_EQ(hex(at(draw(root.get()), 32, 20)), hex(rgba(0, 0, 255)));
}

// Opacity cascades from the parent into every slot, times the slot colour's alpha.
TEST_F(SkeletonDrawing, OpacityCascadesIntoSlots)
{
    RefPtr<Node> root = Node::create();
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(128);
    SkeletonNode* node = make();
    ASSERT_TRUE(node);
    node->setPosition({32, 8});
    root->addChild(node);
    uint32_t body = at(draw(root.get()), 32, 20);
    EXPECT_NEAR(int(body >> 24), 128, 2) << hex(body);

    node->setAnimation(0, "fade", false)->setTrackTime(0.5f); // body alpha 0.5
    node->update(0);
    body = at(draw(root.get()), 32, 20);
    EXPECT_NEAR(int(body >> 24), 64, 2) << hex(body);
}
