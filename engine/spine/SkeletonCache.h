#pragma once

#include "engine/Ref.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;

namespace spine {

// A skeleton file with its atlas and page textures, shared by every node made from them.
struct SkeletonAssets {
    std::shared_ptr<const SkeletonData> data;
    Atlas atlas;
    std::vector<RefPtr<Texture>> pages; // by page index; none when a page image is missing
    std::string dataPath;
};

// Loaded skeletons by file pair and scale, so that making (and dropping) a node once makes
// later ones cheap. Paths go through the file search paths or are full paths.
class SkeletonCache {
public:
    static SkeletonCache& shared();

    // None, with a reason in `error`, when a file is missing or malformed.
    std::shared_ptr<const SkeletonAssets> load(const std::string& dataFile, const std::string& atlasFile, float scale = 1,
                                               std::string* error = nullptr);
    bool contains(const std::string& dataFile, const std::string& atlasFile, float scale = 1) const;
    size_t count() const { return entries_.size(); }
    void removeAll() { entries_.clear(); }

private:
    std::map<std::string, std::shared_ptr<const SkeletonAssets>> entries_;
};

} // namespace spine
} // namespace engine
