#pragma once

#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Open TrueType fonts by (file, pixel size). Needs no window: labels measure text in runs
// without any rendering.
class FontCache {
public:
    static FontCache& shared();
    ~FontCache();

    // A font name as the program uses it ("fonts/MTLmr3m.ttf") resolves through the settings'
    // font mapping and the search paths. None when no file opens; the game's own font is
    // tried before giving up, so a label never goes missing because of its font name.
    TTF_Font* font(const std::string& name, int pixelSize);
    // The file a name resolved to; empty when none opened.
    std::string resolvedPath(const std::string& name);
    void clear();

    static constexpr const char* kDefaultFont = "fonts/MTLmr3m.ttf";

private:
    TTF_Font* open(const std::string& path, int pixelSize);

    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

} // namespace engine
