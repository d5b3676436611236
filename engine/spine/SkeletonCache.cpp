/*
 * Loads a skeleton file, its atlas and the atlas page textures once per pair of resolved paths and
 * scale, then hands out the same shared result. A load that fails stores nothing, so the next call
 * tries again. Clearing the map drops just the cache's own references; assets still held elsewhere
 * live on.
 */
#include "engine/spine/SkeletonCache.h"

#include "engine/FileUtils.h"
#include "engine/TextureCache.h"
#include "engine/render/Texture.h"
#include "engine/spine/SkeletonJson.h"

namespace engine::spine {

namespace {

std::string cacheKey(const std::string& dataPath, const std::string& atlasPath, float scale)
{
    // The line breaks keep the parts apart, so paths "a" and "bc" do not share a key with "ab" and
    // "c".
    return dataPath + '\n' + atlasPath + '\n' + std::to_string(scale);
}

std::string directoryOf(const std::string& path)
{
    // The slash is kept so that a page name can be appended directly: "ui/hero.atlas" gives "ui/",
    // and a bare "hero.atlas" gives an empty string.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SkeletonCache& SkeletonCache::shared()
{
    static SkeletonCache cache;
    return cache;
}

bool SkeletonCache::contains(const std::string& dataFile, const std::string& atlasFile, float scale) const
{
    FileUtils& files = FileUtils::shared();
    // The names are resolved just as in load, otherwise the keys would not match. Nothing is
    // loaded here.
    return entries_.count(cacheKey(files.fullPathForFilename(dataFile), files.fullPathForFilename(atlasFile), scale)) > 0;
}

std::shared_ptr<const SkeletonAssets> SkeletonCache::load(const std::string& dataFile, const std::string& atlasFile,
                                                          float scale, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<const SkeletonAssets> {
        if (error) *error = why;
        return nullptr;
    };
    FileUtils& files = FileUtils::shared();
    const std::string dataPath = files.fullPathForFilename(dataFile);
    const std::string atlasPath = files.fullPathForFilename(atlasFile);
    if (dataPath.empty()) return fail("no file " + dataFile);
    if (atlasPath.empty()) return fail("no file " + atlasFile);
    const std::string key = cacheKey(dataPath, atlasPath, scale);
    // Because the key holds resolved paths, different names for the same files find one entry.
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;

    bool ok = false;
    const std::string atlasText = FileUtils::readFileAt(atlasPath, &ok);
    if (!ok) return fail("cannot read " + atlasPath);
    std::string why;
    std::optional<Atlas> atlas = Atlas::parse(atlasText, &why);
    if (!atlas) return fail(atlasPath + ": " + why);
    const std::string json = FileUtils::readFileAt(dataPath, &ok);
    if (!ok) return fail("cannot read " + dataPath);
    std::shared_ptr<SkeletonData> data = loadSkeletonJson(json, &why, scale);
    if (!data) return fail(dataPath + ": " + why);

    auto assets = std::make_shared<SkeletonAssets>();
    assets->data = std::move(data);
    assets->atlas = std::move(*atlas);
    assets->dataPath = dataPath;
    const std::string directory = directoryOf(atlasPath);
    for (const AtlasPage& page : assets->atlas.pages) {
        // Page names come with downloaded content: they may only name files beside the atlas.
        Texture* texture = nullptr;
        if (FileUtils::isConfinedRelativePath(page.name)) texture = TextureCache::shared().addImage(directory + page.name);
        if (texture && page.nearest) texture->setAliasTexParameters();
        // A missing image still adds a null entry, so that positions in `pages` keep matching
        // AtlasRegion::page. It does not fail the load.
        assets->pages.emplace_back(texture);
    }
    entries_[key] = assets;
    return assets;
}

} // namespace engine::spine
