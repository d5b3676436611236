/*
 * Turns lines, rectangles and convex polygons into triangles in node space, kept as vertices and
 * 16-bit indices. All shapes end in addTriangle, which gives each triangle three vertices of its
 * own. Drawing transforms and fades a copy, so the stored shapes can be drawn again unchanged.
 */
#include "engine/DrawNode.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Rounds to the nearest step: 0.5 gives 127.5, which becomes 128.
uint8_t channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
} // namespace

DrawNode::DrawNode() = default;

DrawNode* DrawNode::create() { return makeAutoreleased<DrawNode>(); }

void DrawNode::addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color)
{
    // Keeps the indices within 16 bits; a draw node that large is a mistake anyway.
    if (vertices_.size() + 3 > 65532) return;
    for (Vec2 p : {a, b, c}) {
        // Taken before the vertex is appended, so the size is that vertex's index.
        indices_.push_back(uint16_t(vertices_.size()));
        vertices_.push_back({p.x, p.y, 0, channel(color.r), channel(color.g), channel(color.b), channel(color.a), 0, 0});
    }
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, float width, const Color4F& color)
{
    Vec2 d = to - from;
    float length = d.length();
    // Coincident points have no direction, and the next line would divide by zero.
    if (length <= 0 || width <= 0) return;
    // Half the width, at right angles to the line: (0, 0) to (10, 0) with width 4 gives (0, 2),
    // covering y from -2 to 2.
    Vec2 n(-d.y / length * width / 2, d.x / length * width / 2);
    addTriangle(from + n, from - n, to + n, color);
    addTriangle(to + n, from - n, to - n, color);
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    drawPolygon({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, color);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                           const Color4F& border)
{
    // Four points become the fan 0-1-2 and 0-2-3, which fills correctly only if the polygon is
    // convex.
    if (points.size() < 3) return;
    // Transparent fills are kept: clipping stencils are rectangles drawn fully transparent.
    for (size_t i = 1; i + 1 < points.size(); ++i) addTriangle(points[0], points[i], points[i + 1], fill);
    // Borders are centred on the edges, so half their width lies outside the polygon and counts in
    // shapeBounds.
    if (borderWidth > 0)
        for (size_t i = 0; i < points.size(); ++i) drawLine(points[i], points[(i + 1) % points.size()], borderWidth, border);
}

void DrawNode::clear()
{
    vertices_.clear();
    indices_.clear();
}

Rect DrawNode::shapeBounds() const
{
    if (vertices_.empty()) return {};
    // Starting from a vertex instead of zero keeps the origin out of the bounds.
    float x1 = vertices_[0].x, x2 = x1, y1 = vertices_[0].y, y2 = y1;
    for (const auto& v : vertices_) {
        x1 = std::min(x1, v.x), x2 = std::max(x2, v.x);
        y1 = std::min(y1, v.y), y2 = std::max(y2, v.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

void DrawNode::draw(Renderer& renderer, const Transform& world)
{
    if (vertices_.empty()) return;
    // Assigning to a member reuses its memory from frame to frame.
    scratch_ = vertices_;
    unsigned opacity = displayedOpacity();
    for (auto& v : scratch_) {
        Vec2 p = world.apply({v.x, v.y});
        v.x = p.x;
        v.y = p.y;
        // Adding 127 rounds to nearest: alpha 129 at opacity 128 gives 16639 / 255 = 65, where
        // plain division gives 64.
        v.a = uint8_t((v.a * opacity + 127) / 255);
    }
    DrawState state;
    state.blend = blend_;
    renderer.drawTriangles(scratch_.data(), scratch_.size(), indices_.data(), indices_.size(), state);
}

} // namespace engine
