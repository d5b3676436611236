/*
 * Draws anti-aliased shapes into an RGBA8 buffer whose colours are not premultiplied by alpha.
 * Each shape method supplies a bounding box and a signed distance function, negative inside and
 * zero on the edge. fillShape turns the distance at a pixel centre into coverage, asks the paint
 * for a colour and hands both to blend. Shapes may hang over the border, since fillShape and blend
 * both clip. Later calls cover earlier ones, so call order decides what lies on top.
 */
#include "content/core/Canvas.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

uint8_t clampByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Measures from a rectangle shrunk by r on each side and then takes r off again, which rounds the
// corners. With half sizes of 10 and r = 4 the centre has qx = qy = -6, giving 0 - 6 - 4 = -10:
// ten pixels inside.
float roundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r)
{
    float qx = std::fabs(px - cx) - (hw - r);
    float qy = std::fabs(py - cy) - (hh - r);
    float ox = std::max(qx, 0.0f);
    float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float segmentDistance(float px, float py, float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    // Holding t to 0..1 makes points beyond an end measure to that end, which gives lines their
    // round caps. A zero-length segment takes t = 0 and acts as a single point instead of dividing
    // by zero.
    float t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

Rgba mix(Rgba a, Rgba b, float t)
{
    auto m = [t](uint8_t x, uint8_t y) { return clampByte(x + (y - x) * t); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Above 1 the excess is the share of the way to white: 100 at 1.5 becomes 177.5, stored as 178.
// Below 1 the channels scale towards black: 100 at 0.5 becomes 50.
Rgba shade(Rgba c, float factor)
{
    if (factor >= 1.0f) {
        float t = factor - 1.0f;
        return {clampByte(c.r + (255 - c.r) * t), clampByte(c.g + (255 - c.g) * t), clampByte(c.b + (255 - c.b) * t), c.a};
    }
    return {clampByte(c.r * factor), clampByte(c.g * factor), clampByte(c.b * factor), c.a};
}

// Sizes below 1 become 1, and the buffer starts fully transparent. pixels_ is sized from the
// adjusted width_ and height_, so those two must stay declared before it in the class.
Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(static_cast<size_t>(width_) * height_ * 4, 0)
{
}

// Does no clipping, unlike blend: x and y must lie inside the picture.
Rgba Canvas::at(int x, int y) const
{
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::clear(Rgba c)
{
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r;
        pixels_[i + 1] = c.g;
        pixels_[i + 2] = c.b;
        pixels_[i + 3] = c.a;
    }
}

void Canvas::blend(int x, int y, Rgba c, float coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0.0f)
        return;
    float sa = (c.a / 255.0f) * std::min(coverage, 1.0f);
    if (sa <= 0.0f)
        return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    if (sa >= 1.0f) { // opaque: the common inside of a shape
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
        return;
    }
    float da = p[3] / 255.0f;
    float oa = sa + da * (1.0f - sa);
    // Colours are weighted by alpha, then divided by the resulting alpha. Half coverage of an
    // opaque 200 over an opaque 100 gives 150; over a transparent pixel the colour stays 200 and
    // only the alpha is halved. oa cannot be zero because sa is above zero here.
    auto channel = [&](uint8_t s, uint8_t d) { return clampByte((s * sa + d * da * (1.0f - sa)) / oa); };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = clampByte(oa * 255.0f);
}

Canvas::Paint Canvas::solid(Rgba c)
{
    return [c](float, float) { return c; };
}

Canvas::Paint Canvas::vertical(float top, float bottom, Rgba topColor, Rgba bottomColor)
{
    return [=](float, float y) {
        // An empty or reversed span gives topColor everywhere instead of dividing by zero.
        float t = bottom > top ? std::clamp((y - top) / (bottom - top), 0.0f, 1.0f) : 0.0f;
        return mix(topColor, bottomColor, t);
    };
}

template <class Distance>
void Canvas::fillShape(int x0, int y0, int x1, int y1, Distance distance, const Paint& paint)
{
    // Both corners are inclusive; a shape wholly off the canvas ends up with an empty range and
    // draws nothing.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // One pixel of signed distance is one pixel of edge: a cheap, even anti-aliasing.
            float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
            if (coverage > 0.0f)
                blend(x, y, paint(px, py), coverage);
        }
    }
}

void Canvas::fillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint)
{
    float hw = w / 2, hh = h / 2;
    // A radius larger than half the shorter side is cut to that half, which turns the ends into
    // semicircles.
    float r = std::clamp(radius, 0.0f, std::min(hw, hh));
    float cx = x + hw, cy = y + hh;
    fillShape(static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 1, static_cast<int>(y + h) + 1,
              [=](float px, float py) { return roundRectDistance(px, py, cx, cy, hw, hh, r); }, paint);
}

void Canvas::strokeRoundRect(float x, float y, float w, float h, float radius, float thickness, Rgba c)
{
    float hw = w / 2, hh = h / 2;
    float r = std::clamp(radius, 0.0f, std::min(hw, hh));
    float cx = x + hw, cy = y + hh;
    float half = thickness / 2;
    fillShape(static_cast<int>(x) - 2, static_cast<int>(y) - 2, static_cast<int>(x + w) + 2, static_cast<int>(y + h) + 2,
              [=](float px, float py) {
                  // The stroke's centre line moves inwards by half the thickness, so the stroke
                  // stays within the rectangle: with hw = 50 and thickness 4 it covers 46 to 50
                  // from the centre.
                  float d = roundRectDistance(px, py, cx, cy, hw - half, hh - half, std::max(r - half, 0.0f));
                  return std::fabs(d) - half;
              },
              solid(c));
}

void Canvas::fillCircle(float cx, float cy, float radius, const Paint& paint)
{
    fillShape(static_cast<int>(cx - radius) - 1, static_cast<int>(cy - radius) - 1, static_cast<int>(cx + radius) + 1,
              static_cast<int>(cy + radius) + 1,
              [=](float px, float py) { return std::hypot(px - cx, py - cy) - radius; }, paint);
}

void Canvas::strokeCircle(float cx, float cy, float radius, float thickness, Rgba c)
{
    // Here the stroke straddles the radius: radius 10 with thickness 4 covers 8 to 12.
    float reach = radius + thickness;
    fillShape(static_cast<int>(cx - reach) - 1, static_cast<int>(cy - reach) - 1, static_cast<int>(cx + reach) + 1,
              static_cast<int>(cy + reach) + 1,
              [=](float px, float py) { return std::fabs(std::hypot(px - cx, py - cy) - radius) - thickness / 2; }, solid(c));
}

void Canvas::fillPolygon(const std::vector<float>& xy, Rgba c)
{
    size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    // Signed distance to a polygon: nearest edge, negative inside (even-odd rule), so concave stars work too.
    auto distance = [&](float px, float py) {
        float best = 1e9f;
        bool inside = false;
        // j trails i and starts at the last point, so the outline closes itself.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            best = std::min(best, segmentDistance(px, py, xi, yi, xj, yj));
            // An edge counts only when its ends lie on different sides of py, so yj - yi is never
            // zero in the division.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside ? -best : best;
    };
    fillShape(static_cast<int>(minX) - 1, static_cast<int>(minY) - 1, static_cast<int>(maxX) + 1, static_cast<int>(maxY) + 1,
              distance, solid(c));
}

void Canvas::line(float x0, float y0, float x1, float y1, float thickness, Rgba c)
{
    float reach = thickness;
    fillShape(static_cast<int>(std::min(x0, x1) - reach) - 1, static_cast<int>(std::min(y0, y1) - reach) - 1,
              static_cast<int>(std::max(x0, x1) + reach) + 1, static_cast<int>(std::max(y0, y1) + reach) + 1,
              [=](float px, float py) { return segmentDistance(px, py, x0, y0, x1, y1) - thickness / 2; }, solid(c));
}

void Canvas::draw(const Canvas& src, int x, int y)
{
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            Rgba c = src.at(sx, sy);
            if (c.a)
                blend(x + sx, y + sy, c, 1.0f);
        }
    }
}

} // namespace content
