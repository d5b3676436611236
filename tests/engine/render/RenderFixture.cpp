/*
 * Tears down the render tests' window after emptying the shared caches and the autorelease pool,
 * and gives tests helpers to write pictures pixel by pixel and to print colours.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/LabelBMFont.h"
#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

#include <cstdio>

void writePng(const std::string& path, int width, int height, uint32_t (*pixel)(int x, int y))
{
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setRgbaAt(x, y, pixel(x, y));
    ASSERT_TRUE(image.saveToFile(path)) << path;
}

void RenderFixture::TearDown()
{
    // GL objects must go while their context exists.
    engine::SpriteFrameCache::shared().removeAllSpriteFrames();
    engine::BitmapFont::purgeCache();
    engine::TextureCache::shared().removeAllTextures();
    engine::AutoreleasePool::drain();
    window_.close();
    renderer_ = nullptr;
    context_ = nullptr;
}

std::string hex(uint32_t rgba)
{
    char text[16];
    // Zero padding gives eight digits for any colour, so two values line up in a failure message.
    std::snprintf(text, sizeof text, "%08x", rgba);
    return text;
}
