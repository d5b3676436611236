/*
 * Makes a parent node holding the texture its sprites share; creating from a file fetches that
 * texture through the shared cache first.
 */
#include "engine/SpriteBatchNode.h"

#include "engine/TextureCache.h"
#include "engine/render/Texture.h"

namespace engine {

SpriteBatchNode::SpriteBatchNode() { setCascadeOpacityEnabled(true); }
SpriteBatchNode::~SpriteBatchNode() = default;

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, size_t capacity)
{
    SpriteBatchNode* batch = createWithTexture(TextureCache::shared().addImage(file), capacity);
    // Only a batch made from a file has a name for displayedImageName() to report.
    if (batch) batch->file_ = file;
    return batch;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture* texture, size_t capacity)
{
    if (!texture) return nullptr;
    auto* batch = makeAutoreleased<SpriteBatchNode>();
    batch->texture_ = texture;
    batch->capacity_ = capacity;
    return batch;
}

} // namespace engine
