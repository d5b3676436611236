#pragma once

#include <string>

namespace engine {
class Sprite;
}

// Pictures named by a story archive, which is downloaded content: a name that would leave the
// search paths (absolute, "..", backslashes) is refused like a missing file.
engine::Sprite* storyPicture(const std::string& name);
