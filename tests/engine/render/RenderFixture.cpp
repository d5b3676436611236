#include "tests/engine/render/RenderFixture.h"

#include "engine/LabelBMFont.h"
#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gdt-render-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& text) const
{
    std::ofstream(file(name), std::ios::binary) << text;
}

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
    engine::Program::purgeStandard();
    renderer_.reset();
    context_.reset();
}

std::string hex(uint32_t rgba)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", rgba);
    return text;
}
