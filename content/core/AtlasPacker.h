#pragma once

#include "content/core/Canvas.h"

#include <string>
#include <vector>

namespace content {

struct PackedFrame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PackedAtlas {
    Canvas texture;
    std::vector<PackedFrame> frames; // in input order
};

// Shelf packing: tallest first (ties by input order), a gap of 2 pixels against bleeding under
// linear filtering, at the width (at most maxWidth, unless a frame is wider) that gives the
// smallest texture; sides are multiples of 4, not powers of two.
PackedAtlas packAtlas(const std::vector<std::pair<std::string, const Canvas*>>& frames, int maxWidth = 2048);

// The sprite-frame property list (format 3) describing `atlas` with its texture file name.
std::string atlasPlist(const PackedAtlas& atlas, const std::string& textureFileName);

} // namespace content
