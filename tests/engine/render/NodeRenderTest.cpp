/*
 * Draws small scenes and checks the resulting pixels: outlined labels, clipping, render textures,
 * shader programs, progress timers, lines and screenshots. Most tests build a node tree, pass it
 * to render(), which visits it between beginFrame and endFrame, and then probe single pixels or
 * count a colour with countIn(). Node coordinates have y going up while Image rows run from the
 * top, so tests that read an Image directly flip y themselves.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/FileUtils.h"
#include "engine/FontCache.h"
#include "engine/Label.h"
#include "engine/Node.h"
#include "engine/ProgressTimer.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderNames.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// A sprite that sets its program's uniform in its own draw, the way timed shader sprites do.
class TimedSprite : public Sprite {
public:
    float time = 0;
    void draw(Renderer& renderer, const Transform& world) override
    {
        // Has to come before the base draw, which must use this sprite's time and not a value left
        // by another sprite sharing the program.
        program()->setUniform("u_time", time);
        Sprite::draw(renderer, world);
    }
};

class NodeRender : public RenderFixture {
protected:
    // The root is visited with an identity transform, so its own position is already in design
    // coordinates and it needs no parent or scene.
    Image* render(Node* root, Color4F clear = {0, 0, 0, 1})
    {
        beginFrame(clear);
        root->visit(*renderer_, Transform());
        return endFrame();
    }
    static Texture* solid(Color4B c, int w = 4, int h = 4)
    {
        std::vector<uint8_t> px;
        for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
        return Texture::createWithImage(Image::createWithPixels(w, h, std::move(px)));
    }
    // Pixels of one colour inside and outside a rectangle (design coordinates).
    static void countIn(const Image* image, Rect r, uint32_t colour, int& inside, int& outside)
    {
        // Both counters start over on each call, so callers can reuse the same variables.
        inside = outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (at(image, x, y) == colour) (r.contains({x + 0.5f, y + 0.5f}) ? inside : outside)++;
    }
};

} // namespace

TEST_F(NodeRender, OutlinedLabelDrawsInsideItsMeasuredBoxInBothColours)
{
    Label* label = Label::create("確", FontCache::kDefaultFont, 32);
    ASSERT_TRUE(label);
    label->enableOutline(Color3B::black(), 2);
    label->setColor(Color3B::white());
    label->setAnchorPoint({0, 0});
    label->setPosition({10, 10});
    RefPtr<Node> root = Node::create();
    root->addChild(label);
    // Blue background, because the default black clear would be counted as outline.
    Image* image = render(root.get(), {0, 0, 1, 1});
    Rect box(10, 10, label->contentSize().width, label->contentSize().height);
    int whiteIn = 0, whiteOut = 0, blackIn = 0, blackOut = 0;
    countIn(image, box, rgba(255, 255, 255), whiteIn, whiteOut);
    countIn(image, box, rgba(0, 0, 0), blackIn, blackOut);
    // Blended edge pixels match neither colour exactly, so a modest minimum is asked for instead
    // of an exact count.
    EXPECT_GT(whiteIn, 20);
    EXPECT_GT(blackIn, 20);
    EXPECT_EQ(whiteOut + blackOut, 0) << "nothing is drawn outside the measured size";

    // Opacity through a cascading parent fades text and outline alike.
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(0);
    image = render(root.get(), {0, 0, 1, 1});
    // The white counters now hold blue: with nothing drawn, inside and outside together make up
    // the whole window.
    countIn(image, box, rgba(0, 0, 255), whiteIn, whiteOut);
    EXPECT_EQ(whiteIn + whiteOut, kWidth * kHeight);
}

TEST_F(NodeRender, ClippingFollowsScaledParents)
{
    // A window scaled about the centre; its clipping node shows a red fill only in (0,0)-(32,32).
    RefPtr<Node> window = Node::create();
    window->setPosition({32, 32});
    ClippingNode* clip = ClippingNode::create(Rect(0, 0, 32, 32));
    clip->setPosition({-16, -16});
    window->addChild(clip);
    DrawNode* fill = DrawNode::create();
    // Larger than the clip at both non-zero scales (still 100 wide at 0.5), so the clip alone
    // decides how much red shows.
    fill->drawSolidRect({-100, -100}, {100, 100}, {1, 0, 0, 1});
    clip->addChild(fill);

    struct Case {
        float scale;
        Rect visible;
    };
    // The clip starts 16 left of and below the window node's centre at 32. At scale 1 it covers
    // 16..48; at 0.5 the offset shrinks to 8 and the side to 16, giving 24..40; at 0 nothing may
    // be drawn.
    for (const Case& c : {Case{1, Rect(16, 16, 32, 32)}, Case{0.5f, Rect(24, 24, 16, 16)}, Case{0, Rect()}}) {
        window->setScale(c.scale);
        Image* image = render(window.get());
        int in = 0, out = 0;
        countIn(image, c.visible, rgba(255, 0, 0), in, out);
        EXPECT_EQ(in, int(c.visible.size.width * c.visible.size.height)) << c.scale;
        EXPECT_EQ(out, 0) << c.scale;
    }
}

TEST_F(NodeRender, DrawNodeStencilsClipInsideRenderTexturesToo)
{
    // The stencil is a filled rectangle in a draw node; the picture has its own stencil buffer.
    DrawNode* shape = DrawNode::create();
    shape->drawSolidRect({4, 4}, {12, 20}, {1, 1, 1, 0});  // drawn fully transparent: only its area counts
    RefPtr<ClippingNode> clip = ClippingNode::create();
    clip->setStencil(shape);
    DrawNode* fill = DrawNode::create();
    fill->drawSolidRect({0, 0}, {32, 32}, {0, 1, 0, 1});
    clip->addChild(fill);

    RefPtr<RenderTexture> rt = RenderTexture::create(32, 32);
    ASSERT_TRUE(rt->beginWithClear({0, 0, 0, 0}));
    rt->drawNode(clip.get());
    rt->end();
    Image* picture = rt->newImage();
    int in = 0, out = 0;
    // The loop's y goes up like the stencil's; 31 - y is the matching image row, so y = 4 is read
    // from row 27.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (picture->rgbaAt(x, 31 - y) == rgba(0, 255, 0)) (Rect(4, 4, 8, 16).contains({x + 0.5f, y + 0.5f}) ? in : out)++;
    // The stencil spans x 4..12 and y 4..20, which leaves 8 columns by 16 rows of the 32×32 fill.
    EXPECT_EQ(in, 8 * 16);
    EXPECT_EQ(out, 0);
}

TEST_F(NodeRender, RenderTextureSnapshotReadsBackTopDownAndShowsUpright)
{
    // Subject: red top half, blue bottom half, 16 × 16, placed by its bottom-left corner.
    RefPtr<Node> subject = Node::create();
    Sprite* top = Sprite::createWithTexture(solid({255, 0, 0, 255}, 16, 8));
    Sprite* bottom = Sprite::createWithTexture(solid({0, 0, 255, 255}, 16, 8));
    top->setAnchorPoint({0, 0});
    bottom->setAnchorPoint({0, 0});
    top->setPosition({0, 8});
    subject->addChild(top);
    subject->addChild(bottom);

    RefPtr<RenderTexture> rt = RenderTexture::create(32, 32);
    ASSERT_TRUE(rt);
    ASSERT_TRUE(rt->beginWithClear({0, 0, 0, 0}));
    rt->drawNode(subject.get(), {16, 0});  // shifted into the right half
    rt->end();

    Image* snapshot = rt->newImage();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width(), 32);
    // Rows top-down: the red half is near the top of the bottom-right quarter.
    EXPECT_EQ(hex(snapshot->rgbaAt(20, 31 - 12)), hex(rgba(255, 0, 0)));
    // Subject y 4 lies in the blue half and is row 27, below the red probe's row 19. Column 4 in
    // the next check is left of the shifted subject and keeps the transparent clear colour.
    EXPECT_EQ(hex(snapshot->rgbaAt(20, 31 - 4)), hex(rgba(0, 0, 255)));
    EXPECT_EQ(hex(snapshot->rgbaAt(4, 31 - 4)), hex(rgba(0, 0, 0, 0)));

    // As a node it shows the picture upright, centred on its position, nearest-sampled.
    rt->sprite()->texture()->setAliasTexParameters();
    EXPECT_TRUE(rt->sprite()->texture()->isAliased());
    rt->setPosition({32, 32});
    Image* screen = render(rt.get());
    // The 32×32 picture centred on (32, 32) covers 16..48, so column 36 shows picture column 20
    // and y 16 + 12 shows picture y 12, which is red.
    EXPECT_EQ(hex(at(screen, 36, 16 + 12)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(screen, 36, 16 + 4)), hex(rgba(0, 0, 255)));

    // Fill, then clear.
    rt->clear({0, 1, 0, 1});
    // Reads the picture back anew. The earlier snapshot is its own copy and keeps the red and blue
    // halves, which the cache checks below rely on.
    EXPECT_EQ(hex(rt->newImage()->rgbaAt(0, 0)), hex(rgba(0, 255, 0)));
    rt->clear({0, 0, 0, 0});
    EXPECT_EQ(hex(rt->newImage()->rgbaAt(0, 0)), hex(rgba(0, 0, 0, 0)));

    // The snapshot goes into the texture cache under a key, replacing the older entry.
    auto& cache = TextureCache::shared();
    Texture* first = cache.addImage(snapshot, "alphamask");
    Texture* second = cache.addImage(snapshot, "alphamask");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(cache.textureForKey("alphamask"), second);
    Sprite* shown = Sprite::createWithTexture(second);
    shown->setAnchorPoint({0, 0});
    Image* again = render(shown);
    EXPECT_EQ(hex(at(again, 20, 12)), hex(rgba(255, 0, 0))) << "the cached image is upright too";

    TempDir dir;
    ASSERT_TRUE(rt->saveToFile(dir.file("snap.png")));
    RefPtr<Image> back = Image::createWithFile(dir.file("snap.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 32);
}

TEST_F(NodeRender, FragmentProgramFromFileUsesTwoUnitsAndFloatArrays)
{
    TempDir dir;
    // Red from the overlay (unit 1), green from the base texture (unit 0), blue from a uniform
    // array element, alpha from u_time.
    dir.write("mix.fsh", R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_overlayTexture;
uniform float u_time;
uniform float u_matrix[20];
void main()
{
    gl_FragColor = vec4(texture2D(u_overlayTexture, v_texCoord).r, texture2D(u_texture, v_texCoord).g,
                        u_matrix[19], u_time);
}
)");
    std::string error;
    RefPtr<Program> program = Program::createWithFragmentFile(dir.file("mix.fsh"), &error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(Program::createWithFragmentFile(dir.file("missing.fsh")), nullptr);
    FileUtils::shared().addSearchPath(dir.path(), true);
    EXPECT_TRUE(Program::createWithFragmentFile("mix.fsh")) << "names go through the search paths";
    FileUtils::shared().removeSearchPath(dir.path());
    FileUtils::shared().purgeCachedEntries();
    // An undeclared name makes compilation fail: the result is null and the error text is filled
    // in.
    dir.write("bad.fsh", "void main() { gl_FragColor = nope; }");
    EXPECT_EQ(Program::createWithFragmentFile(dir.file("bad.fsh"), &error), nullptr);
    EXPECT_FALSE(error.empty());

    float matrix[20] = {};
    // Just the last element is set, so the blue channel shows that the array arrives up to its
    // end.
    matrix[19] = 1;
    // Values are given to the program before a sprite uses it and stay there until it draws.
    program->setUniform("u_matrix", matrix, 20);
    program->setUniform("u_time", 1.0f);

    Sprite* sprite = Sprite::createWithTexture(solid({0, 255, 0, 255}));
    sprite->setOverlayTexture(solid({255, 0, 0, 255}));
    sprite->setProgram(program.get());
    sprite->setAnchorPoint({0, 0});
    // Enlarges the 4×4 texture to 16×16, which puts the probe at (8, 8) in its middle.
    sprite->setScale(4);
    RefPtr<Node> root = Node::create();
    root->addChild(sprite);
    Image* image = render(root.get());
    // White needs every input in place: red from the overlay, green from the base, blue from the
    // array. With the two texture units swapped, red and green would both be 0 and the pixel blue.
    EXPECT_EQ(hex(at(image, 8, 8)), hex(rgba(255, 255, 255)));

    // Back to the standard program.
    sprite->setProgram(nullptr);
    // The overlay texture is still set, but the standard program shows the base texture's green
    // alone.
    image = render(root.get());
    EXPECT_EQ(hex(at(image, 8, 8)), hex(rgba(0, 255, 0)));
}

TEST_F(NodeRender, OverriddenDrawsSharingAProgramKeepTheirOwnUniforms)
{
    RefPtr<Program> program = Program::createWithSources(shader::kStandardVertexSource, R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
uniform float u_time;
void main() { gl_FragColor = vec4(u_time, 1.0 - u_time, 0.0, 1.0); }
)");
    ASSERT_TRUE(program);
    RefPtr<Node> root = Node::create();
    for (int i = 0; i < 2; ++i) {
        // TimedSprite has no create function of its own, so it is allocated here and initialised
        // in a second step.
        auto* s = makeAutoreleased<TimedSprite>();
        s->initWithTexture(solid({255, 255, 255, 255}), Rect(0, 0, 4, 4));
        s->setProgram(program.get());
        s->setAnchorPoint({0, 0});
        s->setPosition({float(i * 8), 0});
        // Time 0 gives (0, 1, 0), green, and time 1 gives (1, 0, 0), red. If both sprites were
        // drawn with the value set last, both would be red.
        s->time = float(i);
        root->addChild(s);
    }
    Image* image = render(root.get());
    EXPECT_EQ(hex(at(image, 1, 1)), hex(rgba(0, 255, 0)));
    EXPECT_EQ(hex(at(image, 9, 1)), hex(rgba(255, 0, 0)));
}

TEST_F(NodeRender, ProgressTimersShowTheirShareAndDrawNodeLinesHaveWidth)
{
    struct Case {
        ProgressTimer::Type type;
        float percent;
        Rect filled;  // in window pixels; the timer covers (0,0)-(32,32)
    };
    // Bars fill from the left: 50 percent of 32 is 16 columns at full height. Radial timers start
    // at the top centre and run clockwise, so 25 percent is the top right quarter and 50 percent
    // the right half.
    const Case cases[] = {
        {ProgressTimer::Type::Bar, 50, Rect(0, 0, 16, 32)},
        {ProgressTimer::Type::Bar, 100, Rect(0, 0, 32, 32)},
        {ProgressTimer::Type::Bar, 0, Rect()},
        {ProgressTimer::Type::Radial, 25, Rect(16, 16, 16, 16)},
        {ProgressTimer::Type::Radial, 50, Rect(16, 0, 16, 32)},
    };
    for (const Case& c : cases) {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(solid({255, 255, 0, 255}, 32, 32)));
        timer->setType(c.type);
        if (c.type == ProgressTimer::Type::Bar) {
            // The midpoint on the left edge makes the bar grow from there, and the change rate of
            // (1, 0) lets the percentage act on the width alone. Radial timers keep their
            // defaults.
            timer->setMidpoint({0, 0.5f});
            timer->setBarChangeRate({1, 0});
        }
        timer->setPercentage(c.percent);
        timer->setAnchorPoint({0, 0});
        Image* image = render(timer);
        int in = 0, out = 0;
        countIn(image, c.filled, rgba(255, 255, 0), in, out);
        EXPECT_EQ(in, int(c.filled.size.width * c.filled.size.height)) << c.percent;
        EXPECT_EQ(out, 0) << c.percent;
    }
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);

    DrawNode* lines = DrawNode::create();
    // The width of 6 is split evenly about y = 32, so the line covers y 29..35.
    lines->drawLine({0, 32}, {64, 32}, 6, {1, 1, 1, 1});
    Image* image = render(lines);
    int in = 0, out = 0;
    countIn(image, Rect(0, 29, 64, 6), rgba(255, 255, 255), in, out);
    EXPECT_EQ(in, 64 * 6);
    EXPECT_EQ(out, 0);
}

TEST_F(NodeRender, ScreenshotMatchesTheFrameAndRoundTripsThroughPng)
{
    DrawNode* square = DrawNode::create();
    square->drawSolidRect({0, 48}, {16, 64}, {1, 0, 1, 1});  // top-left corner of the window
    beginFrame();
    square->visit(*renderer_, Transform());
    // Sends out any drawing still waiting in the renderer, so that the capture contains the
    // square. The capture itself is taken before endFrame, while the frame is still open.
    renderer_->flush();
    Image* shot = captureScreen(*renderer_, *context_);
    renderer_->endFrame();
    ASSERT_TRUE(shot);
    EXPECT_EQ(hex(shot->rgbaAt(2, 2)), hex(rgba(255, 0, 255))) << "row 0 is the top";
    // Row 61 is y 2 near the bottom, far below the square at y 48..64, which fills rows 0 to 15.
    EXPECT_EQ(hex(shot->rgbaAt(2, 61)), hex(rgba(0, 0, 0)));
    TempDir dir;
    ASSERT_TRUE(shot->saveToFile(dir.file("shot.png")));
    RefPtr<Image> back = Image::createWithFile(dir.file("shot.png"));
    ASSERT_TRUE(back);
    // PNG is lossless, so the pixels must match exactly and not merely within a tolerance.
    EXPECT_EQ(back->pixels(), shot->pixels());
    // Saving does not create missing directories; it reports failure.
    EXPECT_FALSE(shot->saveToFile(dir.file("no-such-dir/shot.png")));
}
