#pragma once

#include <string>

namespace engine {
class Sprite;
}

namespace records {

// A sprite of a downloaded picture of the main set; the stand-in "00_eraser.png" (or an
// empty sprite) when the file is missing or unreadable, so callers always get one.
engine::Sprite* downloadedSprite(const std::string& name);

// A sprite of an atlas frame; an empty sprite when the frame is not loaded, so a name made
// from server values cannot leave a caller without a node.
engine::Sprite* frameSprite(const std::string& frameName);

} // namespace records
