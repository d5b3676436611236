#pragma once

#include "engine/Geometry.h"

#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace engine::driver {

// A node the player can see: it and every ancestor are visible, its displayed opacity is
// above 0 and it lies (at least partly) inside the visible area.
struct VisibleNode {
    Node* node = nullptr;
    int depth = 0;   // 0 for the scene
    Rect bounds;     // content rectangle in scene coordinates (axis-aligned)
    Vec2 position;   // anchor point in scene coordinates
    Vec2 center() const { return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}; }
};

// The visible nodes of the running scene in draw order (children with negative z, then the
// parent, then the other children). Empty when no scene runs.
std::vector<VisibleNode> visibleNodes();

// Scene-coordinate bounds of any node (visible or not).
Rect sceneBounds(const Node* node);

// The visible node whose text contains `text` (the topmost, i.e. drawn last), or none.
const VisibleNode* findText(const std::vector<VisibleNode>& nodes, const std::string& text);
// The visible node showing the frame or picture file `name` exactly (topmost), or none.
const VisibleNode* findFrame(const std::vector<VisibleNode>& nodes, const std::string& name);

// Where a tap on a label lands: the centre of the menu item or small touch-handling node
// within two levels above it that holds it, else the centre of the label itself.
Vec2 tapPointFor(const VisibleNode& label);

// What is on screen, for failure messages: the visible texts, then the visible frames.
std::string describeScreen(const std::vector<VisibleNode>& nodes);

} // namespace engine::driver
