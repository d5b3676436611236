#pragma once

#include "engine/Geometry.h"

namespace engine {

class Node;
class Touch;

// Whether the touch, taken into the node's own coordinates, lies inside `area` (edges
// included). Visibility does not matter: hidden buttons still count.
bool touchInArea(const Node& node, const Touch& touch, const Rect& area);
// The program-wide rule: inside (0, 0)–content size.
bool nodeContainsTouch(const Node& node, const Touch& touch);

} // namespace engine
