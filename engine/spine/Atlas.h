#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::spine {

struct AtlasPage {
    std::string name; // the image file, relative to the atlas file
    int width = 0, height = 0; // 0 when not given: the texture's size is used
    bool premultipliedAlpha = false;
    bool nearest = false;
};

// A picture packed into a page. Sizes are of the picture as shown; a rotated picture was
// stored turned 90° counter-clockwise and covers height × width page pixels.
struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0;          // top-left corner in the page, y down
    int width = 0, height = 0; // packed (trimmed) size
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0; // trimmed picture's corner within the original, from the bottom left
    bool rotated = false;
    int index = -1;
};

// The line-based text atlas: pages separated by blank lines, each a name line, its
// "key: values" lines, then regions (a name line and indented "key: values" lines).
// Both the older keys (xy, size, orig, offset) and the newer ones (bounds, offsets) are read.
struct Atlas {
    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    // None, with a reason in `error`, when the text is not an atlas.
    static std::optional<Atlas> parse(std::string_view text, std::string* error = nullptr);
    const AtlasRegion* find(std::string_view name) const;
};

} // namespace engine::spine
