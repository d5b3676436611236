#pragma once

#include "engine/Ref.h"

#include <map>
#include <string>

namespace engine {

class Dictionary;
class SpriteFrame;
class Texture;

// Named frames from atlas property lists (formats 0 to 3: frame rectangle, offset, rotated
// flag, untrimmed size). Loading an atlas loads the texture it names too.
class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();

    // Through the search paths or by full path. The texture is the metadata's
    // "textureFileName" beside the atlas, else the atlas name with ".png". False when the
    // atlas or its texture cannot be loaded. Loading the same atlas again does nothing.
    bool addSpriteFramesWithFile(const std::string& plist);
    // With an already loaded texture.
    bool addSpriteFramesWithFile(const std::string& plist, Texture* texture);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // None when unknown.
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const { return spriteFrameByName(name) != nullptr; }
    bool isLoaded(const std::string& plist) const;

    // Unloads the frames that this atlas brought.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrameByName(const std::string& name);
    void removeAllSpriteFrames();
    size_t count() const { return frames_.size(); }

private:
    bool addFrames(const std::string& key, const Dictionary& root, Texture* texture);
    std::string keyFor(const std::string& plist) const;

    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    // The frames each atlas brought, so unloading it leaves a frame another atlas replaced.
    std::map<std::string, std::map<std::string, SpriteFrame*>> framesOfFile_;
};

} // namespace engine
