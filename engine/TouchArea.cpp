/*
 * Hit-tests by converting the touch point rather than the area, so one upright rectangle serves
 * however the node is placed.
 */
#include "engine/TouchArea.h"

#include "engine/Node.h"
#include "engine/Touch.h"

namespace engine {

bool touchInArea(const Node& node, const Touch& touch, const Rect& area)
{
    return area.contains(node.convertToNodeSpace(touch.location()));
}

bool nodeContainsTouch(const Node& node, const Touch& touch)
{
    const Size& size = node.contentSize();
    return touchInArea(node, touch, {0, 0, size.width, size.height});
}

} // namespace engine
