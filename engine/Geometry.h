/*
 * Small value types for points, sizes, rectangles, colours, blend factors and 2D transforms, used
 * by copying and without shared state. Transform works on the others: it maps a Vec2 directly and
 * a Rect by way of its four corners. Equality is exact, member by member, so floats that differ
 * only by rounding compare unequal.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    // All four edges count as inside, so a point on the shared edge of two neighbouring rectangles
    // is in both.
    constexpr bool contains(Vec2 p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

// GL blend factors as numbers, the way content and scripts give them (770, 771).
struct BlendFunc {
    uint32_t src = 770;  // GL_SRC_ALPHA
    uint32_t dst = 771;  // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFunc&) const = default;
    static constexpr BlendFunc alphaNonPremultiplied() { return {770, 771}; }
    // The source factor is 1 because the colours have already been multiplied by their alpha.
    static constexpr BlendFunc alphaPremultiplied() { return {1, 771}; }
    // A destination factor of 1 keeps what is there in full, so overlapping sprites grow brighter.
    static constexpr BlendFunc additive() { return {770, 1}; }
};

// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Transform {
    // The defaults form the identity, which leaves points where they are.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ other: apply `other` first, then this.
    constexpr Transform operator*(const Transform& o) const
    {
        // Order matters. A move by 10 times a scale by 2 takes x = 3 to 16 (scaled, then moved);
        // the other way round gives 26.
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Axis-aligned bounds of the rectangle after this transform (rotation widens them).
    Rect applyToRect(const Rect& r) const
    {
        // All four corners are needed, since a rotation can make any of them the extreme one. A
        // quarter turn of a 4 by 2 rectangle at the origin, with b = 1 and c = -1, spans x from -2
        // to 0 and y from 0 to 4.
        Vec2 p0 = apply(r.origin), p1 = apply({r.maxX(), r.minY()}), p2 = apply({r.minX(), r.maxY()}),
             p3 = apply({r.maxX(), r.maxY()});
        float minX = std::fmin(std::fmin(p0.x, p1.x), std::fmin(p2.x, p3.x));
        float maxX = std::fmax(std::fmax(p0.x, p1.x), std::fmax(p2.x, p3.x));
        float minY = std::fmin(std::fmin(p0.y, p1.y), std::fmin(p2.y, p3.y));
        float maxY = std::fmax(std::fmax(p0.y, p1.y), std::fmax(p2.y, p3.y));
        return {minX, minY, maxX - minX, maxY - minY};
    }
    Transform inverse() const
    {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no inverse; the identity
        // is returned instead of dividing by zero.
        if (det == 0) return {};
        float inv = 1.0f / det;
        // For a scale of 2 with tx = 10, det is 4, so a becomes 0.5 and tx becomes -5; 16 then
        // maps back to 3.
        return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }
};

} // namespace engine
