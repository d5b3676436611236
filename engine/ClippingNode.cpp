/*
 * Clips a subtree by handing the renderer four world-space corners, visiting the subtree as an
 * ordinary node, then popping the same corners. Without a stencil the visit is that of a plain
 * node.
 */
#include "engine/ClippingNode.h"

#include "engine/DrawNode.h"
#include "engine/render/Renderer.h"

#include <array>

namespace engine {

ClippingNode::ClippingNode() = default;
ClippingNode::~ClippingNode() = default;

ClippingNode* ClippingNode::create() { return makeAutoreleased<ClippingNode>(); }

ClippingNode* ClippingNode::create(const Rect& stencil)
{
    ClippingNode* node = create();
    node->setStencilRect(stencil);
    return node;
}

void ClippingNode::setStencil(DrawNode* stencil)
{
    stencilNode_ = stencil;
    // Null turns clipping off, even if a rectangle was set earlier.
    hasStencil_ = stencil != nullptr;
}

Rect ClippingNode::stencilRect() const
{
    return stencilNode_ ? stencilNode_->nodeToParentTransform().applyToRect(stencilNode_->shapeBounds()) : stencil_;
}

void ClippingNode::visit(Renderer& renderer, const Transform& parentWorld)
{
    if (!isVisible()) return;
    if (!hasStencil_) {
        Node::visit(renderer, parentWorld);
        return;
    }
    Rect r = stencilNode_ ? stencilNode_->shapeBounds() : stencil_;
    Transform world = parentWorld * nodeToParentTransform();
    // The bounds are in the draw node's own space, so its transform comes on top of this node's.
    if (stencilNode_) world = world * stencilNode_->nodeToParentTransform();
    // Corners are transformed one by one, so a rotated node keeps a rotated clip area.
    std::array<Vec2, 4> corners = {world.apply({r.minX(), r.minY()}), world.apply({r.maxX(), r.minY()}),
                                   world.apply({r.maxX(), r.maxY()}), world.apply({r.minX(), r.maxY()})};
    renderer.pushClip(corners);
    Node::visit(renderer, parentWorld);
    renderer.popClip(corners);
}

} // namespace engine
