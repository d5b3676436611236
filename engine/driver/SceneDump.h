#pragma once

#include "engine/driver/SceneQuery.h"

#include <string>
#include <vector>

namespace engine::driver {

// The visible scene as JSON: the visible size and, in draw order, every visible node's kind,
// depth, tag, z, position and bounds in scene coordinates, displayed opacity, picture or
// frame name and text.
std::string sceneDumpJson(const std::vector<VisibleNode>& nodes);

} // namespace engine::driver
