#pragma once

#include "engine/Node.h"

#include <string>

namespace engine {

class Texture;

// A parent for sprites that share one texture. The renderer already joins consecutive quads
// of one texture into one draw call, so the batch only keeps the texture and passes its
// opacity on to its children (it cascades by default).
class SpriteBatchNode : public Node {
public:
    SpriteBatchNode();
    ~SpriteBatchNode() override;
    // None when the file cannot be loaded.
    static SpriteBatchNode* create(const std::string& file, size_t capacity = 29);
    static SpriteBatchNode* createWithTexture(Texture* texture, size_t capacity = 29);

    Texture* texture() const { return texture_.get(); }
    size_t capacity() const { return capacity_; }
    std::string kindName() const override { return "SpriteBatchNode"; }
    std::string displayedImageName() const override { return file_; }

private:
    RefPtr<Texture> texture_;
    size_t capacity_ = 29;
    std::string file_;
};

} // namespace engine
