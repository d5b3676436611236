/*
 * Exercises what has to work without a GL context: texture sizes, sprites, render textures, image
 * decoding and the texture cache. Textures report their size with GL name 0, program creation
 * gives null, and a render texture refuses to begin yet still hands out a blank image of its size.
 * There is no fixture, so the tests that fill the shared cache or search paths empty them again
 * themselves.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/FileUtils.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"
#include "engine/render/Texture.h"

#include <stb_image_write.h>

// Runs with rendering off have no GL context: nodes and texture sizes must still exist.
using namespace engine;

namespace {
uint32_t grey(int, int) { return rgba(128, 128, 128); }
} // namespace

TEST(NoRender, TexturesKeepTheirSizeAndNodesStillExist)
{
    TempDir dir;
    writePng(dir.file("wide.png"), 40, 10, grey);
    FileUtils::shared().addSearchPath(dir.path(), true);

    Texture* texture = TextureCache::shared().addImage("wide.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->glName(), 0u);
    EXPECT_EQ(texture->contentSize(), Size(40, 10));
    Sprite* sprite = Sprite::create("wide.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->contentSize(), Size(40, 10));
    EXPECT_EQ(Program::standard(), nullptr);
    EXPECT_EQ(Program::createWithSources("", ""), nullptr);

    RefPtr<RenderTexture> rt = RenderTexture::create(16, 8);
    ASSERT_TRUE(rt);
    // Beginning fails, so no end() follows; the image read next is fully transparent.
    EXPECT_FALSE(rt->beginWithClear({0, 0, 0, 0}));
    Image* image = rt->newImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->rgbaAt(3, 3), 0u);
    EXPECT_EQ(TextureCache::shared().addImage(image, "TKSblind")->contentSize(), Size(16, 8));

    TextureCache::shared().removeAllTextures();
    FileUtils::shared().removeSearchPath(dir.path());
    FileUtils::shared().purgeCachedEntries();
    AutoreleasePool::drain();
}

TEST(NoRender, JpegAndPngDecodeFromMemoryByTheirContent)
{
    Image source(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) source.setRgbaAt(x, y, rgba(200, 40, 40));
    std::vector<uint8_t> jpeg;
    // Has no captures, so it converts to the plain function pointer the writer takes; the vector
    // travels as the context. It appends because the writer may deliver the file in several
    // pieces.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 8, 8, 4, source.pixels().data(), 90));
    std::vector<uint8_t> png = source.encodePNG();
    for (const auto* bytes : {&jpeg, &png}) {
        RefPtr<Image> decoded = Image::createWithData(*bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width(), 8);
        // Red is the top byte. The tolerance of 6 is for JPEG, which is lossy; alpha must come out
        // as 255 although JPEG stores none.
        EXPECT_NEAR(int(decoded->rgbaAt(4, 4) >> 24), 200, 6);
        EXPECT_EQ(decoded->rgbaAt(4, 4) & 0xff, 255u);
    }
    EXPECT_EQ(Image::createWithData(png.data(), png.size() / 2), nullptr) << "truncated data";
    EXPECT_EQ(Image::createWithData(nullptr, 0), nullptr);
    AutoreleasePool::drain();
}

TEST(NoRender, UnusedTexturesGoAndHeldOnesStay)
{
    auto& cache = TextureCache::shared();
    RefPtr<Image> image = Image::createWithPixels(1, 1, {1, 2, 3, 4});
    cache.addImage(image.get(), "held");
    cache.addImage(image.get(), "loose");
    RefPtr<Sprite> holder = Sprite::createWithTexture(cache.textureForKey("held"));
    // Drops references the pool may still hold, which could make "loose" look used.
    AutoreleasePool::drain();
    cache.removeUnusedTextures();
    EXPECT_TRUE(cache.textureForKey("held"));
    EXPECT_FALSE(cache.textureForKey("loose"));
    cache.removeAllTextures();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(holder->texture()->contentSize(), Size(1, 1)) << "a holder keeps its texture alive";
}
