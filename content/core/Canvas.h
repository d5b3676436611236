#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace content {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float factor); // factor > 1 lightens, < 1 darkens; alpha kept

// An RGBA8 picture, rows top to bottom, with anti-aliased shape filling ("source over" blending).
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }

    Rgba at(int x, int y) const;
    void blend(int x, int y, Rgba c, float coverage);
    void clear(Rgba c);

    // Paint maps a pixel centre to a colour (gradients); coverage comes from the shape.
    using Paint = std::function<Rgba(float x, float y)>;
    static Paint solid(Rgba c);
    static Paint vertical(float top, float bottom, Rgba topColor, Rgba bottomColor);

    void fillRoundRect(float x, float y, float w, float h, float radius, const Paint& paint);
    void strokeRoundRect(float x, float y, float w, float h, float radius, float thickness, Rgba c);
    void fillCircle(float cx, float cy, float radius, const Paint& paint);
    void strokeCircle(float cx, float cy, float radius, float thickness, Rgba c);
    // A convex polygon (points in order), e.g. stars and arrows.
    void fillPolygon(const std::vector<float>& xy, Rgba c);
    // Straight segment with round caps.
    void line(float x0, float y0, float x1, float y1, float thickness, Rgba c);

    // Source-over copy of `src` with its top-left at (x, y).
    void draw(const Canvas& src, int x, int y);

private:
    template <class Distance>
    void fillShape(int x0, int y0, int x1, int y1, Distance distance, const Paint& paint);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

} // namespace content
