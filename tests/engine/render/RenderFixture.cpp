#include "tests/engine/render/RenderFixture.h"

#include "engine/Ref.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"

#include <cstdio>

void RenderFixture::TearDown()
{
    // GL objects must go while their context exists.
    engine::SpriteFrameCache::shared().removeAllSpriteFrames();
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
