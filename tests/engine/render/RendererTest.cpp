/*
 * Checks the renderer directly, without scene nodes, by submitting quads between beginFrame and
 * endFrame and then reading pixels or the draw call count. Coordinates are design units with y
 * upwards, equal to pixels here, so expected positions can be worked out from the rectangles. The
 * cases cover batching, texture orientation, blending and nested clips. The last test runs outside
 * the fixture because it creates two contexts of its own and must release their GL objects itself.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/render/Image.h"
#include "engine/render/Program.h"
#include "engine/render/ShaderNames.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Vertical texture coordinates run downwards, 1 at the bottom corners and 0 at the top, so the
// image's first row lands on the quad's upper edge.
Quad rectQuad(float x, float y, float w, float h, Color4B c = {255, 255, 255, 255})
{
    Quad q;
    q.bl = {x, y, 0, c.r, c.g, c.b, c.a, 0, 1};
    q.br = {x + w, y, 0, c.r, c.g, c.b, c.a, 1, 1};
    q.tl = {x, y + h, 0, c.r, c.g, c.b, c.a, 0, 0};
    q.tr = {x + w, y + h, 0, c.r, c.g, c.b, c.a, 1, 0};
    return q;
}

// 2 × 2: red green / blue white, top row first.
Texture* quadrantTexture()
{
    auto* image = Image::createWithPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    Texture* texture = Texture::createWithImage(image);
    // Nearest sampling keeps enlarged texels solid; filtering would mix neighbouring colours and
    // break the exact comparisons.
    texture->setAliasTexParameters();
    return texture;
}

} // namespace

TEST_F(RenderFixture, BatchesSplitOnlyWhenTextureBlendOrUniformsChange)
{
    RefPtr<Texture> a = quadrantTexture();
    RefPtr<Texture> b = quadrantTexture();
    DrawState sa{a.get(), nullptr, nullptr, {}};
    DrawState sb{b.get(), nullptr, nullptr, {}};
    DrawState additive{a.get(), nullptr, nullptr, BlendFunc::additive()};

    struct Case {
        const char* name;
        std::vector<DrawState> draws;
        unsigned calls;
    };
    // Draw order is kept, so only neighbouring quads can merge: a, b, a costs three calls although
    // two share a texture, while a, a, b, b costs two.
    const std::vector<Case> cases = {
        {"same texture", {sa, sa, sa, sa}, 1},
        {"alternating textures", {sa, sb, sa}, 3},
        {"grouped textures", {sa, sa, sb, sb}, 2},
        {"blend change", {sa, additive, sa}, 3},
    };
    for (const auto& c : cases) {
        beginFrame();
        for (const auto& s : c.draws) renderer_->drawQuad(rectQuad(0, 0, 8, 8), s);
        renderer_->endFrame();
        EXPECT_EQ(renderer_->lastFrameDrawCalls(), c.calls) << c.name;
    }

    // A uniform changed between two quads of one program applies to the second only.
    RefPtr<Program> tint = Program::createWithSources(shader::kStandardVertexSource, R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
uniform float u_time;
void main() { gl_FragColor = vec4(u_time, 0.0, 0.0, 1.0); }
)");
    ASSERT_TRUE(tint);
    DrawState st{a.get(), nullptr, tint.get(), {}};
    beginFrame();
    tint->setUniform("u_time", 1.0f);
    renderer_->drawQuad(rectQuad(0, 0, 8, 8), st);
    // The first quad may still be waiting in a batch, and it must be drawn with 1.0. That is why
    // two calls are expected although the draw state is the same.
    tint->setUniform("u_time", 0.0f);
    renderer_->drawQuad(rectQuad(16, 0, 8, 8), st);
    Image* image = endFrame();
    EXPECT_EQ(renderer_->lastFrameDrawCalls(), 2u);
    EXPECT_EQ(hex(at(image, 4, 4)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 20, 4)), hex(rgba(0, 0, 0)));
}

TEST_F(RenderFixture, TextureRowsAppearTopDownAndVertexColourTints)
{
    RefPtr<Texture> texture = quadrantTexture();
    beginFrame();
    // Two texels across 32 units make 16-unit squares, so (8, 24) is the middle of the top-left
    // one.
    renderer_->drawQuad(rectQuad(0, 0, 32, 32), {texture.get(), nullptr, nullptr, {}});
    renderer_->drawQuad(rectQuad(32, 32, 32, 32, {255, 255, 255, 128}), {nullptr, nullptr, nullptr, {}});
    Image* image = endFrame();
    ASSERT_TRUE(image);
    EXPECT_EQ(hex(at(image, 8, 24)), hex(rgba(255, 0, 0)));    // top-left texel
    EXPECT_EQ(hex(at(image, 24, 24)), hex(rgba(0, 255, 0)));   // top-right
    EXPECT_EQ(hex(at(image, 8, 8)), hex(rgba(0, 0, 255)));     // bottom-left
    // Half-transparent white over black blends to grey.
    uint32_t grey = at(image, 48, 48);
    // The top byte is red: 255 × 128 / 255 over black gives 128, with one step allowed for
    // rounding.
    EXPECT_NEAR(int(grey >> 24), 128, 1) << hex(grey);
    EXPECT_EQ(hex(at(image, 48, 8)), hex(rgba(0, 0, 0)));
}

TEST_F(RenderFixture, NestedClipsIntersectAndPopRestores)
{
    auto corners = [](float x, float y, float w, float h) {
        return std::array<Vec2, 4>{Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)};
    };
    beginFrame();
    // The outer clip spans 8 to 40 on both axes and the inner 24 to 56, leaving 24 to 40 in
    // common.
    auto outer = corners(8, 8, 32, 32);
    auto inner = corners(24, 24, 32, 32);
    renderer_->pushClip(outer);
    renderer_->pushClip(inner);
    EXPECT_EQ(renderer_->clipDepth(), 2);
    renderer_->drawQuad(rectQuad(0, 0, 64, 64, {255, 0, 0, 255}), {});
    // Clips come off in reverse order, each pop given the corners of its push.
    renderer_->popClip(inner);
    // Only 8 to 16 of this quad survives the outer clip, which is why (12, 12) is green and (4, 4)
    // stays black.
    renderer_->drawQuad(rectQuad(0, 0, 16, 16, {0, 255, 0, 255}), {});
    renderer_->popClip(outer);
    // Lies outside both clips, so it shows only if the last pop removed clipping altogether.
    renderer_->drawQuad(rectQuad(60, 0, 4, 4, {0, 0, 255, 255}), {});
    Image* image = endFrame();
    EXPECT_EQ(hex(at(image, 30, 30)), hex(rgba(255, 0, 0)));  // in both
    EXPECT_EQ(hex(at(image, 12, 30)), hex(rgba(0, 0, 0)));    // outer only
    EXPECT_EQ(hex(at(image, 50, 50)), hex(rgba(0, 0, 0)));    // inner only
    EXPECT_EQ(hex(at(image, 12, 12)), hex(rgba(0, 255, 0)));  // after the inner pop
    EXPECT_EQ(hex(at(image, 4, 4)), hex(rgba(0, 0, 0)));      // outside the outer clip
    EXPECT_EQ(hex(at(image, 62, 2)), hex(rgba(0, 0, 255)));   // unclipped again
}

// Both context kinds must give the same pixels: tests and golden checks run on either.
TEST(GraphicsContextKinds, Gl21AndGles2DrawTheSamePixels)
{
    std::vector<uint8_t> results[2];
    int index = 0;
    for (auto api : {GraphicsOptions::Api::GL21, GraphicsOptions::Api::GLES2}) {
        GraphicsOptions options;
        options.api = api;
        options.width = 16;
        options.height = 16;
        options.hidden = true;
        std::string error;
        auto context = GraphicsContext::create(options, &error);
        ASSERT_TRUE(context) << error;
        EXPECT_FALSE(context->rendererName().empty());
        {
            // The inner scope destroys the renderer while its context is still alive.
            Renderer renderer;
            RefPtr<Texture> texture = quadrantTexture();
            renderer.beginFrame(context->drawableSize(), {16, 16}, {0, 0, 0, 1});
            renderer.drawQuad(rectQuad(2, 2, 12, 12, {255, 200, 100, 180}), {texture.get(), nullptr, nullptr, {}});
            renderer.endFrame();
            RefPtr<Image> image = renderer.readPixels(0, 0, 16, 16);
            results[index++] = image->pixels();
            // Drop the local reference first, then drain the pool's, so the texture can go before
            // its context. The standard programs are shared, and the second context must not meet
            // those made in the first.
            texture = nullptr;
            AutoreleasePool::drain();
            Program::purgeStandard();
        }
    }
    EXPECT_EQ(results[0], results[1]);
}
