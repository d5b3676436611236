/*
 * Draws a polygon cut out of a sprite's quad. shownRegion turns the percentage, type, midpoint and
 * direction into points of the unit square; draw maps these through vertexAt onto the quad, moves
 * them by the world transform and submits them as a triangle fan. The sprite only lends its quad,
 * colour, opacity and draw state and is not added as a child. The region is computed afresh on
 * each draw, so setters need no further update call.
 */
#include "engine/ProgressTimer.h"

#include "engine/Sprite.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Bilinear blend of the sprite's quad at unit coordinates (s, t).
Vertex vertexAt(const Quad& q, Vec2 st)
{
    auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
    Vertex v;
    float s = st.x, t = st.y;
    // Blends along the bottom and top edges by s, then between the two by t. Texture coordinates
    // take the same path as positions, so the image stays in place while the region grows.
    float bx = mix(q.bl.x, q.br.x, s), tx = mix(q.tl.x, q.tr.x, s);
    float by = mix(q.bl.y, q.br.y, s), ty = mix(q.tl.y, q.tr.y, s);
    float bu = mix(q.bl.u, q.br.u, s), tu = mix(q.tl.u, q.tr.u, s);
    float bv = mix(q.bl.v, q.br.v, s), tv = mix(q.tl.v, q.tr.v, s);
    v.x = mix(bx, tx, t), v.y = mix(by, ty, t);
    v.u = mix(bu, tu, t), v.v = mix(bv, tv, t);
    return v;
}

// Where the ray from `m` at `angle` (clockwise from up) leaves the unit square.
Vec2 edgePoint(Vec2 m, float angle)
{
    // Sine for x and cosine for y make angle 0 point up and a quarter turn point right.
    Vec2 d(std::sin(angle), std::cos(angle));
    float t = 1e9f;
    // The nearest side ahead of the ray wins. Sides almost parallel to it are skipped, which
    // avoids dividing by nearly zero. From (0.5, 0.5) at 45 degrees both t values are about 0.707,
    // giving the corner (1, 1).
    if (d.x > 1e-6f) t = std::min(t, (1 - m.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -m.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - m.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -m.y / d.y);
    return {std::clamp(m.x + d.x * t, 0.0f, 1.0f), std::clamp(m.y + d.y * t, 0.0f, 1.0f)};
}

} // namespace

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }
ProgressTimer::~ProgressTimer() = default;

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    if (!sprite) return nullptr;
    auto* timer = makeAutoreleased<ProgressTimer>();
    timer->setSprite(sprite);
    return timer;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    sprite_ = sprite;
    if (sprite) setContentSize(sprite->contentSize());
}

// The clamp keeps the radial sweep within one full turn.
void ProgressTimer::setPercentage(float percentage) { percentage_ = std::clamp(percentage, 0.0f, 100.0f); }

std::vector<Vec2> ProgressTimer::shownRegion() const
{
    float alpha = percentage_ / 100.0f;
    if (alpha <= 0) return {};
    if (type_ == Type::Bar) {
        // Half the bar's size on each axis: rate 0 always spans the full side, rate 1 scales with
        // the percentage. With midpoint (0, 0.5), rate (1, 0) and 25 percent this is (0.125, 0.5),
        // so x runs from -0.125 to 0.125 and is then shifted to 0 to 0.25.
        Vec2 offset((1 - barChangeRate_.x) * 0.5f + alpha * barChangeRate_.x * 0.5f,
                    (1 - barChangeRate_.y) * 0.5f + alpha * barChangeRate_.y * 0.5f);
        Vec2 lo = midpoint_ - offset, hi = midpoint_ + offset;
        // A midpoint on an edge grows the bar away from it.
        if (lo.x < 0) hi.x -= lo.x, lo.x = 0;
        if (hi.x > 1) lo.x -= hi.x - 1, hi.x = 1;
        if (lo.y < 0) hi.y -= lo.y, lo.y = 0;
        if (hi.y > 1) lo.y -= hi.y - 1, hi.y = 1;
        return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    }
    constexpr float kTwoPi = 6.28318530718f;
    float sweep = alpha * kTwoPi * (reverse_ ? -1 : 1);
    std::vector<Vec2> fan{midpoint_, edgePoint(midpoint_, 0)};
    // Corners passed on the way, in sweep order, then the end point.
    const float cornerAngles[4] = {std::atan2(1 - midpoint_.x, 1 - midpoint_.y), std::atan2(1 - midpoint_.x, -midpoint_.y),
                                   std::atan2(-midpoint_.x, -midpoint_.y), std::atan2(-midpoint_.x, 1 - midpoint_.y)};
    // Must stay in the same order as cornerAngles, since both are read with one index.
    const Vec2 corners[4] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    std::vector<std::pair<float, Vec2>> passed;
    for (int i = 0; i < 4; ++i) {
        float a = cornerAngles[i];
        if (a < 0) a += kTwoPi;  // clockwise from up, 0..2π
        // Distance travelled to the corner in the direction of the sweep: in reverse, a corner at
        // 315 degrees is met after 45.
        float along = reverse_ ? (a == 0 ? 0 : kTwoPi - a) : a;
        // Corners exactly at the start or end are left out because edgePoint already supplies
        // those points. A centred midpoint at 50 percent passes the two right-hand corners, which
        // makes a fan of five points.
        if (along > 0 && along < std::fabs(sweep)) passed.push_back({along, corners[i]});
    }
    // The table runs clockwise, so a reversed sweep meets the corners in another order.
    std::sort(passed.begin(), passed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (const auto& p : passed) fan.push_back(p.second);
    fan.push_back(edgePoint(midpoint_, sweep));
    return fan;
}

void ProgressTimer::draw(Renderer& renderer, const Transform& world)
{
    if (!sprite_ || !sprite_->texture()) return;
    std::vector<Vec2> region = shownRegion();
    // Zero percent gives an empty region and ends here.
    if (region.size() < 3) return;
    const Quad& q = sprite_->quad();
    // Bars and timers fade with their own displayed opacity (they may sit in cascading rows).
    unsigned alpha = (unsigned(sprite_->opacity()) * displayedOpacity() + 127) / 255;
    Color3B c = sprite_->color();
    std::vector<Vertex> vertices;
    for (Vec2 st : region) {
        Vertex v = vertexAt(q, st);
        // The sprite's quad sits in its own content box; the timer's box is the same size.
        Vec2 p = world.apply({v.x, v.y});
        v.x = p.x, v.y = p.y;
        v.r = c.r, v.g = c.g, v.b = c.b, v.a = uint8_t(alpha);
        vertices.push_back(v);
    }
    std::vector<uint16_t> indices;
    // n points make n - 2 triangles sharing point 0: five points give 0 1 2, 0 2 3 and 0 3 4.
    for (size_t i = 1; i + 1 < vertices.size(); ++i) {
        indices.push_back(0);
        indices.push_back(uint16_t(i));
        indices.push_back(uint16_t(i + 1));
    }
    DrawState state = sprite_->drawState();
    renderer.drawTriangles(vertices.data(), vertices.size(), indices.data(), indices.size(), state);
}

std::string ProgressTimer::displayedImageName() const { return sprite_ ? sprite_->displayedImageName() : std::string(); }

} // namespace engine
