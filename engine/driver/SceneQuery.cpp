/*
 * Works out what a player can see in the running scene and answers questions about it. One walk
 * down the scene tree, carrying a transform and a clip area that can only shrink, yields a flat
 * list in draw order. The searches read that list from the back, so the node drawn last wins.
 * Entries hold plain node pointers and search results point into the list, so both are good only
 * while the tree and the list stay as they were.
 */
#include "engine/driver/SceneQuery.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"

#include <algorithm>

namespace engine::driver {
namespace {

bool overlaps(const Rect& a, const Rect& area)
{
    // Clips that do not meet leave an area without size; nothing shows there, not even a container
    // that would count by its position.
    if (area.size.width <= 0 || area.size.height <= 0)
        return false;
    // A node without a size (a plain container) counts by its position.
    if (a.size.width <= 0 || a.size.height <= 0)
        return area.contains(a.origin);
    // The comparisons are strict, so touching edges do not count: a node from x 100 to 200 is
    // outside an area from 0 to 100.
    return a.maxX() > area.minX() && a.minX() < area.maxX() && a.maxY() > area.minY() && a.minY() < area.maxY();
}

// Scene coordinates: the world transform with the scene's own placement taken out, so
// nested scenes (transitions) still report positions relative to the scene shown.
Transform sceneTransform(const Node* node)
{
    const Node* root = node;
    while (root->parent())
        root = root->parent();
    // For the root itself the two transforms cancel out, so its own placement never shows in the
    // result.
    return root->worldToNodeTransform() * node->nodeToWorldTransform();
}

Rect intersection(const Rect& a, const Rect& b)
{
    float minX = std::max(a.minX(), b.minX()), minY = std::max(a.minY(), b.minY());
    float maxX = std::min(a.maxX(), b.maxX()), maxY = std::min(a.maxY(), b.maxY());
    // Rectangles that miss each other get size 0 instead of a negative one: 0 to 10 and 20 to 30
    // give minX 20, maxX 10 and width 0.
    return {minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY)};
}

// `area` is the part of the screen where this subtree can show: the visible area, narrowed
// by every clipping node above (a list scrolled out of its window is not visible).
void collect(Node* node, const Transform& parentWorld, int depth, const Rect& area, std::vector<VisibleNode>& out)
{
    // A hidden node ends the walk here for its whole subtree.
    if (!node->isVisible())
        return;
    Transform world = parentWorld * node->nodeToParentTransform();
    Rect childArea = area;
    if (auto* clip = dynamic_cast<ClippingNode*>(node); clip && clip->hasStencil()) {
        Rect stencil = clip->stencilRect();
        // Only the children get the narrowed area; the clipping node itself is tested below
        // against the area it was given.
        childArea = intersection(area, world.applyToRect(stencil));
    }
    const auto& children = node->children();
    size_t i = 0;
    // Needs the children sorted by z, as it stops at the first one that is not negative. With z
    // values -2, -1, 0, 3 the first two go before this node and the loop at the end takes up from
    // index 2.
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        collect(children[i], world, depth + 1, childArea, out);
    VisibleNode entry;
    entry.node = node;
    entry.depth = depth;
    entry.bounds = world.applyToRect(node->contentBounds());
    entry.position = world.apply(node->anchorPointInPoints());
    // Failing this test drops only the node's own entry. Its children are still visited, since
    // they may lie outside its bounds.
    if (node->displayedOpacity() > 0 && overlaps(entry.bounds, area))
        out.push_back(entry);
    for (; i < children.size(); ++i)
        collect(children[i], world, depth + 1, childArea, out);
}

bool isSmallTouchHandler(Node* node)
{
    std::string kind = node->kindName();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (kind.rfind("MenuItem", 0) == 0)
        return true;
    if (kind == "Scene" || kind.rfind("Layer", 0) == 0)
        return false;
    auto& dispatcher = TouchDispatcher::shared();
    auto* targeted = dynamic_cast<TargetedTouchDelegate*>(node);
    auto* standard = dynamic_cast<StandardTouchDelegate*>(node);
    bool registered = (targeted && dispatcher.isRegistered(targeted)) || (standard && dispatcher.isRegistered(standard));
    if (!registered)
        return false;
    Size visible = Director::shared().visibleSize();
    Rect bounds = sceneBounds(node);
    // Being smaller in one direction is enough: with a visible size of 480 by 320, a bar of 480 by
    // 50 counts and a node of 480 by 320 does not.
    return bounds.size.width > 0 && bounds.size.height > 0
        && (bounds.size.width < visible.width || bounds.size.height < visible.height);
}

} // namespace

Rect sceneBounds(const Node* node)
{
    return sceneTransform(node).applyToRect(node->contentBounds());
}

std::vector<VisibleNode> visibleNodes()
{
    std::vector<VisibleNode> out;
    Scene* scene = Director::shared().runningScene();
    if (!scene)
        return out;
    // The walk starts with the inverse of the scene's own transform, so the first product in
    // collect cancels it.
    Size size = Director::shared().visibleSize();
    Rect area{0, 0, size.width, size.height};
    // The scene is the origin of scene coordinates.
    collect(scene, scene->nodeToParentTransform().inverse(), 0, area, out);
    return out;
}

const VisibleNode* findText(const std::vector<VisibleNode>& nodes, const std::string& text)
{
    // An empty search text matches the topmost node that shows any text.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        std::string shown = it->node->displayedText();
        if (!shown.empty() && shown.find(text) != std::string::npos)
            return &*it;
    }
    return nullptr;
}

const VisibleNode* findFrame(const std::vector<VisibleNode>& nodes, const std::string& name)
{
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        std::string image = it->node->displayedImageName();
        // Skipped first, so an empty name cannot match nodes without a picture.
        if (image.empty())
            continue;
        // A picture file may be shown by its full path; the script names the file.
        if (image == name || (image.size() > name.size() && image.compare(image.size() - name.size(), name.size(), name) == 0
                              && image[image.size() - name.size() - 1] == '/'))
            return &*it;
    }
    return nullptr;
}

Vec2 tapPointFor(const VisibleNode& label)
{
    Node* ancestor = label.node->parent();
    // Looks at the parent and the grandparent only, nearest first, so an inner button wins over
    // the one around it.
    for (int level = 0; ancestor && level < 2; ++level, ancestor = ancestor->parent()) {
        if (isSmallTouchHandler(ancestor)) {
            Rect bounds = sceneBounds(ancestor);
            return {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
        }
    }
    return label.center();
}

std::string describeScreen(const std::vector<VisibleNode>& nodes)
{
    // Both lists keep draw order and repeats, for example: on screen: texts ["Play", "Play"],
    // frames [a.png].
    std::string texts, frames;
    for (const VisibleNode& entry : nodes) {
        std::string text = entry.node->displayedText();
        if (!text.empty())
            texts += (texts.empty() ? "\"" : ", \"") + text + "\"";
        std::string image = entry.node->displayedImageName();
        if (!image.empty())
            frames += (frames.empty() ? "" : ", ") + image;
    }
    return "on screen: texts [" + texts + "], frames [" + frames + "]";
}

} // namespace engine::driver
