#pragma once

#include "engine/Ref.h"

#include <map>
#include <string>

namespace engine {

class Image;
class Texture;

// Textures by key: a file's full path, or a name given with an image. The cache holds one
// reference to each; a texture nobody else holds is "unused".
class TextureCache {
public:
    static TextureCache& shared();

    // Loads the file found through the search paths (or an absolute path) once; none when it
    // cannot be found or decoded.
    Texture* addImage(const std::string& name);
    // Makes a texture of the image under `key`, replacing an older entry.
    Texture* addImage(const Image* image, const std::string& key);
    // Puts an existing texture under `key`, replacing an older entry.
    void addTexture(Texture* texture, const std::string& key);
    // By key, or by the full path a file name resolves to; none when absent.
    Texture* textureForKey(const std::string& key) const;
    // The key a texture is cached under; empty when it is not cached.
    std::string keyForTexture(const Texture* texture) const;

    void removeTexture(const Texture* texture);
    void removeTextureForKey(const std::string& key);
    // Drops every texture that only the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t count() const { return textures_.size(); }

private:
    std::map<std::string, RefPtr<Texture>> textures_;
};

} // namespace engine
