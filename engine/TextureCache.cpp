/*
 * Serves textures from one map, loading a file at its first request and returning the stored
 * texture afterwards. File names are resolved to full paths before they become keys, so two names
 * for the same file share one entry, while images and ready textures go in under the caller's key
 * as given. Lookup and removal by name therefore try the key first and the resolved path second.
 * Returned pointers are borrowed: a caller that must outlive a removal needs its own reference.
 */
#include "engine/TextureCache.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"


namespace engine {

TextureCache& TextureCache::shared()
{
    static TextureCache cache;
    return cache;
}

Texture* TextureCache::addImage(const std::string& name)
{
    if (name.empty()) return nullptr;
    std::string path = FileUtils::shared().fullPathForFilename(name);
    if (path.empty()) return nullptr;
    // A hit returns before the file is read, so a file changed on disk shows only after its entry
    // is removed.
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();

    bool ok = false;
    std::string bytes = FileUtils::readFileAt(path, &ok);
    if (!ok) return nullptr;
    Texture* texture = nullptr;
    std::string why;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (gl::available()) {
        texture = Texture::createWithImage(Image::createWithData(data, bytes.size(), &why));
    } else {
        // Without GL only the size matters; the header gives it without decoding the pixels.
        int w = 0, h = 0;
        if (Image::readSize(data, bytes.size(), w, h, &why)) texture = Texture::createSizeOnly(w, h);
    }
    if (!texture) {
        // The picture stays blank where it would be; the log says which file and why.
        logLine("image " + path + " refused: " + (why.empty() ? "no texture could be made" : why));
        // Nothing is stored on failure, so the next request reads the file again.
        return nullptr;
    }
    textures_[path] = texture;
    return texture;
}

Texture* TextureCache::addImage(const Image* image, const std::string& key)
{
    if (key.empty()) return nullptr;
    Texture* texture = nullptr;
    if (image && !image->empty())
        texture = gl::available() ? Texture::createWithImage(image)
                                  : Texture::createSizeOnly(image->width(), image->height());
    if (!texture) return nullptr;
    // Replacing an entry gives up only the cache's reference; whoever else holds the older texture
    // keeps it.
    textures_[key] = texture;
    return texture;
}

void TextureCache::addTexture(Texture* texture, const std::string& key)
{
    if (!texture || key.empty()) return;
    textures_[key] = texture;
}

Texture* TextureCache::textureForKey(const std::string& key) const
{
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::string path = FileUtils::shared().fullPathForFilename(key);
    if (path.empty()) return nullptr;
    auto it = textures_.find(path);
    return it == textures_.end() ? nullptr : it->second.get();
}

std::string TextureCache::keyForTexture(const Texture* texture) const
{
    // Walks the map in key order, so a texture stored under both "a" and "b" reports "a".
    for (const auto& [key, value] : textures_)
        if (value.get() == texture) return key;
    return {};
}

void TextureCache::removeTexture(const Texture* texture)
{
    // The walk goes on after a match, since one texture may sit under several keys.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture) it = textures_.erase(it);
        else ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    // The resolved path is tried only when no entry has the exact key.
    if (textures_.erase(key)) return;
    std::string path = FileUtils::shared().fullPathForFilename(key);
    if (!path.empty()) textures_.erase(path);
}

void TextureCache::removeUnusedTextures()
{
    for (auto it = textures_.begin(); it != textures_.end();) {
        // One reference is the cache's own.
        if (it->second->refCount() == 1) it = textures_.erase(it);
        else ++it;
    }
}

void TextureCache::removeAllTextures() { textures_.clear(); }

} // namespace engine
