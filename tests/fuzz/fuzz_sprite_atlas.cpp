// Sprite-frame atlases (property lists, formats 0 to 3) loaded onto a texture of a fixed size.
#include "engine/Ref.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "tests/fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeScratch("atlas.plist", fuzz::text(data, size));
    auto& cache = engine::SpriteFrameCache::shared();
    engine::RefPtr<engine::Texture> texture(engine::Texture::createSizeOnly(256, 256));
    cache.addSpriteFramesWithFile(path, texture.get());
    cache.removeSpriteFramesFromFile(path);
    cache.removeAllSpriteFrames();
    engine::AutoreleasePool::drain();
    return 0;
}
