#pragma once

#include "engine/Node.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

// Lines with a width and filled rectangles and convex polygons, kept in node space and drawn
// in one batch with the node's displayed opacity.
class DrawNode : public Node {
public:
    DrawNode();
    static DrawNode* create();

    // A straight line `width` units wide (square ends).
    void drawLine(const Vec2& from, const Vec2& to, float width, const Color4F& color);
    // The same with half the width given, as radius.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
    {
        drawLine(from, to, radius * 2, color);
    }
    // Filled rectangle between two opposite corners.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Convex polygon, filled, with an optional border of `borderWidth`.
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth = 0,
                     const Color4F& border = {0, 0, 0, 0});
    void clear();

    // Bounds of everything drawn, in node space; empty when nothing is.
    Rect shapeBounds() const;
    bool empty() const { return vertices_.empty(); }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "DrawNode"; }

private:
    void addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color);

    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<Vertex> scratch_;
    BlendFunc blend_;
};

} // namespace engine
