#pragma once

#include "engine/Node.h"

namespace engine {

class DrawNode;

// Shows its children only inside a rectangle of its own space. The rectangle goes through the
// node's full world transform into the stencil buffer, so it scales and moves with every
// parent (a window growing from scale 0 clips its list from the start).
class ClippingNode : public Node {
public:
    ClippingNode();
    ~ClippingNode() override;
    static ClippingNode* create();
    static ClippingNode* create(const Rect& stencil);

    void setStencilRect(const Rect& rect) { stencil_ = rect; hasStencil_ = true; }
    // A draw node as stencil clips to the rectangle that bounds its shapes (they are
    // rectangles in every use); the draw node itself is not shown.
    void setStencil(DrawNode* stencil);
    // The clipping area in this node's space, whichever way the stencil was given (for a
    // turned draw node, the rectangle that bounds it).
    Rect stencilRect() const;
    bool hasStencil() const { return hasStencil_; }

    void visit(Renderer& renderer, const Transform& parentWorld) override;
    std::string kindName() const override { return "ClippingNode"; }

private:
    Rect stencil_;
    bool hasStencil_ = false;
    RefPtr<DrawNode> stencilNode_;
};

} // namespace engine
