#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Scene.h"
#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Program.h"
#include "engine/render/Renderer.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "engine/transitions/TransitionFadeDown.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

constexpr int kSize = 64;

// A 64 × 64 window showing a 64 × 64 design, so design units are pixels.
class DirectorDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GraphicsOptions options;
        options.width = kSize;
        options.height = kSize;
        options.hidden = true;
        options.resizable = false;
        std::string error;
        context_ = GraphicsContext::create(options, &error);
        ASSERT_TRUE(context_) << error;
        renderer_ = std::make_unique<Renderer>();
        director.end();
        director.setDesignResolution(kSize, kSize);
        director.setFrameSize(context_->drawableSize());
    }
    void TearDown() override
    {
        director.end();
        director.setDesignResolution(960, 640);
        director.setFrameSize({});
        AutoreleasePool::drain();
        Program::purgeStandard();
        renderer_.reset();
        context_.reset();
    }
    // A frame, read back; (x, y) from the bottom left.
    uint32_t pixelAfterFrame(int x, int y)
    {
        director.drawFrame(*renderer_);
        RefPtr<Image> image = renderer_->readPixels(0, 0, kSize, kSize);
        return image->rgbaAt(x, kSize - 1 - y);
    }
    static Scene* filled(Color4B color)
    {
        auto* scene = Scene::create();
        scene->addChild(LayerColor::create(color));
        return scene;
    }
    Director& director = Director::shared();
    std::unique_ptr<GraphicsContext> context_;
    std::unique_ptr<Renderer> renderer_;
};

uint8_t red(uint32_t rgba) { return rgba >> 24; }
uint8_t blue(uint32_t rgba) { return rgba >> 8 & 0xFF; }

} // namespace

TEST_F(DirectorDrawTest, ColourLayerFillsItsRectangleAtItsOpacity)
{
    auto* scene = Scene::create();
    auto* half = LayerColor::create({255, 0, 0, 255}, 32, 64);
    scene->addChild(half);
    auto* veil = LayerColor::create({0, 0, 255, 128}, 64, 16);
    veil->setPosition({0, 48});
    scene->addChild(veil);
    director.runWithScene(scene);

    uint32_t left = pixelAfterFrame(10, 10);
    EXPECT_EQ(left, 0xFF0000FFu);
    uint32_t right = pixelAfterFrame(50, 10);
    EXPECT_EQ(red(right), 0);
    EXPECT_EQ(blue(right), 0);
    uint32_t veiled = pixelAfterFrame(10, 56);  // half blue over red
    EXPECT_NEAR(red(veiled), 127, 2);
    EXPECT_NEAR(blue(veiled), 128, 2);
}

// Half-way through the fade-down the old scene has slid a quarter down and darkened; the
// strip it uncovered at the top shows the new scene.
TEST_F(DirectorDrawTest, FadeDownSlidesTheOldSceneAway)
{
    director.runWithScene(filled({255, 0, 0, 255}));
    director.replaceScene(TransitionFadeDown::create(0.5f, filled({0, 0, 255, 255})));
    director.step(0);
    director.step(0.25f);
    uint32_t top = pixelAfterFrame(32, 60);
    EXPECT_EQ(blue(top), 255);
    EXPECT_EQ(red(top), 0);
    uint32_t low = pixelAfterFrame(32, 10);
    EXPECT_EQ(blue(low), 0);
    EXPECT_NEAR(red(low), 153, 2);  // darkened by 40 %

    director.step(0.25f);
    EXPECT_EQ(blue(pixelAfterFrame(32, 10)), 255);
}

// A quarter of the way the new scene covers the old at a quarter of its opacity; the old
// scene's colour shows through in proportion, and at the end only the new one is left.
TEST_F(DirectorDrawTest, CrossFadeBlendsOldAndNew)
{
    director.runWithScene(filled({255, 0, 0, 255}));
    director.replaceScene(TransitionCrossFade::create(1.0f, filled({0, 0, 255, 255})));
    director.step(0);
    EXPECT_EQ(pixelAfterFrame(32, 32), 0xFF0000FFu);
    director.step(0.25f);
    uint32_t early = pixelAfterFrame(32, 32);
    EXPECT_NEAR(red(early), 191, 3);
    EXPECT_NEAR(blue(early), 64, 3);
    director.step(0.5f);
    uint32_t late = pixelAfterFrame(32, 32);
    EXPECT_NEAR(red(late), 64, 3);
    EXPECT_NEAR(blue(late), 191, 3);
    director.step(0.25f);
    EXPECT_EQ(pixelAfterFrame(32, 32), 0x0000FFFFu);
}
