/*
 * Opens fonts on demand and keeps each one under its path and pixel size until clear(). A request
 * first resolves the name to a file that really opens, falling back to the default font, then
 * opens that file at the wanted size. The cache owns the fonts, so callers must not close them or
 * use them after clear().
 */
#include "engine/FontCache.h"

#include "engine/Settings.h"

#include <SDL_ttf.h>

namespace engine {

FontCache& FontCache::shared()
{
    static FontCache cache;
    return cache;
}

FontCache::~FontCache() { clear(); }

void FontCache::clear()
{
    // Once SDL_ttf has shut down, its fonts can no longer be closed, so they are only forgotten.
    if (TTF_WasInit())
        for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
}

TTF_Font* FontCache::open(const std::string& path, int pixelSize)
{
    auto key = std::make_pair(path, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    // Failures are not stored, so a later call tries the file again.
    if (!font) return nullptr;
    fonts_[key] = font;
    return font;
}

std::string FontCache::resolvedPath(const std::string& name)
{
    for (const std::string& candidate : {name, std::string(kDefaultFont)}) {
        std::string path = Settings::shared().fontPath(candidate);
        // Opening at a trial size proves the file is a usable font; that font stays cached too.
        if (!path.empty() && open(path, 16)) return path;
    }
    return {};
}

TTF_Font* FontCache::font(const std::string& name, int pixelSize)
{
    if (pixelSize <= 0) pixelSize = 1;
    std::string path = resolvedPath(name);
    return path.empty() ? nullptr : open(path, pixelSize);
}

} // namespace engine
