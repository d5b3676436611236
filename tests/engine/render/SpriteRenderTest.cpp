/*
 * Follows sprites from files and atlases through the scene graph to pixels in the window. The
 * fixture paints a small three-colour picture and an atlas holding it upright and turned, and
 * atlasPlist() describes that atlas in two layouts. Tests load these through the shared caches,
 * place sprites under a root node and call render(), which visits the tree for one frame and
 * returns the pixels. The picture is asymmetric, so the colour at a few points shows whether
 * flips, rotation and trimming came out right. Failed loads, frame replacement and batch nodes are
 * covered as well.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/FileUtils.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/render/Texture.h"

#include <filesystem>

using namespace engine;

namespace {

// 8 × 4 picture: left half red, right half green; its top row is blue, so flips and
// rotations show.
uint32_t picture(int x, int y)
{
    if (y == 0) return rgba(0, 0, 255);
    return x < 4 ? rgba(255, 0, 0) : rgba(0, 255, 0);
}

// An atlas (a plist text) with the picture twice: plain at (0, 0) and rotated at (10, 0),
// stored turned 90° clockwise (4 wide, 8 high).
uint32_t atlasPixel(int x, int y)
{
    if (x < 8 && y < 4) return picture(x, y);
    if (x >= 10 && x < 14 && y < 8) {
        // Turned clockwise: atlas column c, row r shows picture (r, 3 - c).
        int c = x - 10, r = y;
        // Column 3, row 0 takes picture (0, 0): the top-left corner has moved to the top right, as
        // a clockwise turn does. Column 0, row 7 takes (7, 3), the bottom-right corner.
        return picture(r, 3 - c);
    }
    return rgba(0, 0, 0, 0);
}

// Format 2 uses one set of keys, and other values take the second set. In both, the turned frame
// gives its upright size {8,4} although it fills 4 × 8 in the atlas. The second layout also
// declares plain.png as trimmed, 8 wide out of 10 and offset by 1, and gives it an alias.
std::string atlasPlist(int format)
{
    std::string frames;
    if (format == 2) {
        frames = R"(<key>plain.png</key><dict><key>frame</key><string>{{0,0},{8,4}}</string>
<key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{8,4}</string></dict>
<key>turned.png</key><dict><key>frame</key><string>{{10,0},{8,4}}</string>
<key>offset</key><string>{0,0}</string><key>rotated</key><true/><key>sourceSize</key><string>{8,4}</string></dict>)";
    } else {
        frames = R"(<key>plain.png</key><dict><key>textureRect</key><string>{{0,0},{8,4}}</string>
<key>spriteOffset</key><string>{1,0}</string><key>textureRotated</key><false/><key>spriteSourceSize</key><string>{10,4}</string>
<key>aliases</key><array><string>plain_alias.png</string></array></dict>
<key>turned.png</key><dict><key>textureRect</key><string>{{10,0},{8,4}}</string>
<key>spriteOffset</key><string>{0,0}</string><key>textureRotated</key><true/><key>spriteSourceSize</key><string>{8,4}</string></dict>)";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>frames</key><dict>)" + frames + R"(</dict>
<key>metadata</key><dict><key>format</key><integer>)" + std::to_string(format) + R"(</integer>
<key>textureFileName</key><string>atlas.png</string><key>size</key><string>{16,8}</string></dict></dict></plist>)";
}

// Puts both pictures in a temporary folder on the shared search path, so tests can load them by
// bare name.
class SpriteRender : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        FileUtils::shared().addSearchPath(dir_.path(), true);
        writePng(dir_.file("picture.png"), 8, 4, picture);
        writePng(dir_.file("atlas.png"), 16, 8, atlasPixel);
    }
    void TearDown() override
    {
        FileUtils::shared().removeSearchPath(dir_.path());
        // Shared lookups must not outlive the folder, as another test writes files of the same
        // names elsewhere.
        FileUtils::shared().purgeCachedEntries();
        RenderFixture::TearDown();
    }
    // Draws `root` scaled so each picture pixel covers 4 × 4 window pixels.
    Image* render(Node* root)
    {
        // One call is one frame, so lastFrameDrawCalls() afterwards counts this tree alone.
        beginFrame();
        root->visit(*renderer_, Transform());
        return endFrame();
    }
    TempDir dir_;
};

} // namespace

TEST_F(SpriteRender, TintOpacityAndFlipsReachThePixels)
{
    RefPtr<Node> root = Node::create();
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(255);
    Sprite* sprite = Sprite::create("picture.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->contentSize(), Size(8, 4));
    EXPECT_EQ(sprite->displayedImageName(), "picture.png");
    // Picture pixels become 4 × 4 blocks, so samples can sit well inside a block, away from its
    // edges.
    sprite->setScale(4);
    sprite->setPosition({16, 8});  // centred: covers x 0..32, y 0..16
    root->addChild(sprite);

    Sprite* flipped = Sprite::create("picture.png");
    flipped->setFlipX(true);
    flipped->setFlipY(true);
    flipped->setScale(4);
    flipped->setPosition({48, 8});
    root->addChild(flipped);

    Sprite* tinted = Sprite::create("picture.png");
    // Green (0, 255, 0) times (255, 0, 255) is black, which is what the right half must show.
    tinted->setColor({255, 0, 255});  // keeps red, removes green
    tinted->setScale(4);
    tinted->setPosition({16, 40});
    root->addChild(tinted);

    Node* fading = Node::create();
    fading->setCascadeOpacityEnabled(true);
    fading->setOpacity(128);
    root->addChild(fading);
    Sprite* faded = Sprite::create("picture.png");
    faded->setScale(4);
    faded->setPosition({48, 40});
    // The sprite itself is fully opaque, so dimming can come only from its parent.
    faded->setOpacity(255);
    fading->addChild(faded);

    Image* image = render(root.get());
    EXPECT_EQ(hex(at(image, 4, 4)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 28, 4)), hex(rgba(0, 255, 0)));
    // The blue row is the top 4 of the sprite's 16 units, y 12 to 16.
    EXPECT_EQ(hex(at(image, 4, 14)), hex(rgba(0, 0, 255)));  // top row
    // Flipped both ways: green on the left, the blue row at the bottom.
    EXPECT_EQ(hex(at(image, 36, 6)), hex(rgba(0, 255, 0)));
    EXPECT_EQ(hex(at(image, 60, 6)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 36, 1)), hex(rgba(0, 0, 255)));
    // Tint multiplies.
    EXPECT_EQ(hex(at(image, 4, 36)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 28, 36)), hex(rgba(0, 0, 0)));
    // The parent's opacity cascades: half red over black.
    uint32_t half = at(image, 36, 36);
    // The top byte is red: 255 × 128 / 255 is 128, with two steps allowed because opacity and
    // blending may both round.
    EXPECT_NEAR(int(half >> 24), 128, 2) << hex(half);
    EXPECT_EQ(int((half >> 16) & 0xff), 0);
    // Tint, flips and opacity differ between the four sprites, yet none of them may split the
    // batch.
    EXPECT_EQ(renderer_->lastFrameDrawCalls(), 1u) << "one texture, one program, one blend";
}

TEST_F(SpriteRender, AtlasFormatsLoadRotatedAndTrimmedFramesUpright)
{
    auto& frames = SpriteFrameCache::shared();
    // Both layouts must give the same result, apart from the trimming that only format 3 declares.
    for (int format : {2, 3}) {
        SCOPED_TRACE(format);
        std::string name = "atlas" + std::to_string(format) + ".plist";
        dir_.write(name, atlasPlist(format));
        ASSERT_TRUE(frames.addSpriteFramesWithFile(name));
        // Nearest sampling keeps the transparent neighbours in the atlas out of edge pixels.
        TextureCache::shared().addImage(dir_.file("atlas.png"))->setAliasTexParameters();
        SpriteFrame* turned = frames.spriteFrameByName("turned.png");
        ASSERT_TRUE(turned);
        EXPECT_TRUE(turned->isRotated());
        // Asking for the path again must return the cached texture. The sampling set above
        // therefore applies to the one these frames draw from.
        EXPECT_EQ(turned->texture(), TextureCache::shared().addImage(dir_.file("atlas.png")));

        RefPtr<Node> root = Node::create();
        Sprite* plain = Sprite::createWithSpriteFrameName("plain.png");
        Sprite* rotated = Sprite::createWithSpriteFrameName("turned.png");
        ASSERT_TRUE(plain && rotated);
        EXPECT_EQ(rotated->contentSize(), Size(8, 4));
        EXPECT_EQ(rotated->displayedImageName(), "turned.png");
        for (Sprite* s : {plain, rotated}) {
            // With the anchor at the corner, positions are bottom-left corners: the rotated sprite
            // covers y 0 to 16 and the plain one 40 to 56.
            s->setAnchorPoint({0, 0});
            s->setScale(4);
            root->addChild(s);
        }
        plain->setPosition({0, 40});
        rotated->setPosition({0, 0});
        Image* image = render(root.get());
        // The rotated frame shows the same upright picture as the plain file would.
        EXPECT_EQ(hex(at(image, 2, 2)), hex(rgba(255, 0, 0)));
        EXPECT_EQ(hex(at(image, 30, 2)), hex(rgba(0, 255, 0)));
        EXPECT_EQ(hex(at(image, 2, 14)), hex(rgba(0, 0, 255)));
        EXPECT_EQ(hex(at(image, 30, 14)), hex(rgba(0, 0, 255)));
        // Centring 8 in 10 leaves 1 unit on the left and the offset adds another; at scale 4 that
        // is 8 pixels.
        int shift = format == 3 ? 4 * (1 + 1) : 0;  // untrimmed 10 wide, offset 1: the picture moves 2 units right
        EXPECT_EQ(plain->contentSize().width, format == 3 ? 10.0f : 8.0f);
        EXPECT_EQ(hex(at(image, shift + 2, 42)), hex(rgba(255, 0, 0)));
        EXPECT_EQ(hex(at(image, shift + 30, 42)), hex(rgba(0, 255, 0)));
        if (format == 3) {
            EXPECT_TRUE(frames.spriteFrameByName("plain_alias.png"));
        }

        // Unloading by file name must drop both the frames and the loaded mark. The next format
        // uses the same frame names and then has to supply them itself.
        frames.removeSpriteFramesFromFile(name);
        EXPECT_FALSE(frames.spriteFrameByName("turned.png"));
        EXPECT_FALSE(frames.isLoaded(name));
    }
}

TEST_F(SpriteRender, MissingFilesAndFramesGiveNoneAndFramesSwap)
{
    EXPECT_EQ(Sprite::create("no-such-picture.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no-such-frame.png"), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("missing.plist"));
    // Cut off before its elements are closed, so parsing fails rather than a lookup.
    dir_.write("broken.plist", "<plist><dict><key>frames</key>");
    EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("broken.plist"));
    dir_.write("orphan.plist", atlasPlist(2));
    std::string text = atlasPlist(2);
    // Format 2 has a single "atlas.png", the texture name, and 9 is its length, so nothing else in
    // the list changes.
    text.replace(text.find("atlas.png"), 9, "gone.png");
    dir_.write("orphan.plist", text);
    EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile("orphan.plist")) << "its texture is missing";
    // An atlas names its texture only inside its own folder, even when the file outside exists.
    std::filesystem::create_directories(dir_.file("sub"));
    // One name climbs out of sub and the other is absolute. Both lead to the atlas that SetUp
    // wrote, so a refusal is about where the file lies, not whether it exists.
    for (const std::string& outside : {std::string("../atlas.png"), dir_.file("atlas.png")}) {
        std::string escaping = atlasPlist(2);
        escaping.replace(escaping.find("atlas.png"), 9, outside);
        dir_.write("sub/escape.plist", escaping);
        EXPECT_FALSE(SpriteFrameCache::shared().addSpriteFramesWithFile(dir_.file("sub/escape.plist"))) << outside;
    }
    EXPECT_EQ(TextureCache::shared().addImage("no-such-picture.png"), nullptr);

    dir_.write("atlas.plist", atlasPlist(2));
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile("atlas.plist"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("plain.png");
    ASSERT_TRUE(sprite);
    // A failed swap must leave the sprite on the frame it had.
    EXPECT_FALSE(sprite->setSpriteFrame("no-such-frame.png"));
    EXPECT_EQ(sprite->displayedImageName(), "plain.png");
    EXPECT_TRUE(sprite->setSpriteFrame("turned.png"));
    EXPECT_EQ(sprite->displayedImageName(), "turned.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(SpriteFrameCache::shared().spriteFrameByName("turned.png")));

    // A later atlas that replaces a name keeps it when the first atlas is unloaded.
    dir_.write("later.plist", atlasPlist(3));
    // Both lists define plain.png and turned.png, so this load replaces the entries of the first.
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile("later.plist"));
    SpriteFrame* later = SpriteFrameCache::shared().spriteFrameByName("plain.png");
    // Removal has to go by which file supplied an entry, not by name alone, or it would take the
    // newer plain.png too.
    SpriteFrameCache::shared().removeSpriteFramesFromFile("atlas.plist");
    EXPECT_EQ(SpriteFrameCache::shared().spriteFrameByName("plain.png"), later);
    // Now the owner itself is unloaded, and the name must be gone.
    SpriteFrameCache::shared().removeSpriteFramesFromFile("later.plist");
    EXPECT_EQ(SpriteFrameCache::shared().spriteFrameByName("plain.png"), nullptr);

    // A zero rectangle shows nothing.
    RefPtr<Node> root = Node::create();
    Sprite* empty = Sprite::create("picture.png");
    // A default Rect has no area. The draw call count checks that no quad is submitted at all,
    // which a black pixel alone would not prove.
    empty->setTextureRect(Rect());
    empty->setPosition({32, 32});
    root->addChild(empty);
    Image* image = render(root.get());
    EXPECT_EQ(hex(at(image, 32, 32)), hex(rgba(0, 0, 0)));
    EXPECT_EQ(renderer_->lastFrameDrawCalls(), 0u);
}

TEST_F(SpriteRender, BatchNodeFadesItsSpritesAndDrawsThemInOneCall)
{
    dir_.write("atlas.plist", atlasPlist(2));
    ASSERT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile("atlas.plist"));
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create("atlas.png", 29);
    ASSERT_TRUE(batch);
    EXPECT_EQ(SpriteBatchNode::create("missing.png"), nullptr);
    for (int i = 0; i < 5; ++i) {
        // Even indices take the turned frame and odd ones the plain, so one batch mixes both
        // orientations of the same texture.
        Sprite* s = Sprite::createWithSpriteFrameName(i % 2 ? "plain.png" : "turned.png");
        s->setAnchorPoint({0, 0});
        // Sprites are 8 wide and 10 apart, so they do not overlap.
        s->setPosition({float(i * 10), 0});
        batch->addChild(s);
    }
    // Set after the children were added, so the change must reach sprites already in the batch.
    // Their quads are still submitted, hence one draw call and not zero.
    batch->setOpacity(0);
    Image* image = render(batch.get());
    EXPECT_EQ(renderer_->lastFrameDrawCalls(), 1u);
    // The first sprite covers this point with its red half, so black here means it has faded out.
    EXPECT_EQ(hex(at(image, 1, 1)), hex(rgba(0, 0, 0))) << "the batch's opacity reaches its sprites";
}
