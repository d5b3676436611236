/*
 * Paints weapons from simple shapes, choosing the weapon by the prefix of the picture name.
 * paintWeaponPicture hands over to one helper per kind, which places its shapes as fractions of
 * the canvas, while paintWeaponAttachment draws a horizontal version whose proportions come mostly
 * from the height. Later shapes cover earlier ones, so the order of the calls is part of each
 * drawing.
 */
#include "content/core/WeaponPictures.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace content {

namespace {

constexpr Rgba kSteel{210, 220, 235, 255};
constexpr Rgba kShine{255, 255, 255, 255};
constexpr Rgba kWood{140, 90, 45, 255};
constexpr Rgba kDarkWood{96, 60, 32, 255};
constexpr Rgba kGold{240, 196, 60, 255};

// A thick curve through the points, drawn as round-capped segments.
void polyline(Canvas& c, const std::vector<float>& xy, float thickness, Rgba color)
{
    // The list holds x and y in turn, and each round joins a point to the one before it. Fewer
    // than two points draw nothing.
    for (size_t i = 2; i + 1 < xy.size(); i += 2)
        c.line(xy[i - 2], xy[i - 1], xy[i], xy[i + 1], thickness, color);
}

// Points of a bow's limb from (x0, y0) to (x1, y1), bulging `bulge` to the left of its direction.
std::vector<float> limb(float x0, float y0, float x1, float y1, float bulge)
{
    std::vector<float> xy;
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    // The unit normal is the direction turned by a quarter: going right gives (0, -1), which is up
    // on a canvas whose y grows downwards. The two ends must differ, since the length is a
    // divisor.
    const float nx = dy / length, ny = -dx / length;
    for (int i = 0; i <= 16; ++i) {
        // s is 0 at both ends and 1 in the middle, with 0.75 at t = 0.25, so the curve meets its
        // end points and reaches the full bulge halfway.
        const float t = i / 16.0f, s = 4 * t * (1 - t);
        xy.push_back(x0 + dx * t + nx * bulge * s);
        xy.push_back(y0 + dy * t + ny * bulge * s);
    }
    return xy;
}

void star(Canvas& c, float cx, float cy, float r, Rgba color)
{
    std::vector<float> xy;
    for (int i = 0; i < 10; ++i) {
        // Ten corners lie 36 degrees apart, alternating between the full radius and 0.45 of it.
        // Starting at -90 degrees puts the first tip straight above the centre.
        const float angle = static_cast<float>(M_PI) * (i / 5.0f) - static_cast<float>(M_PI) / 2;
        const float radius = (i % 2 ? 0.45f : 1.0f) * r;
        xy.push_back(cx + radius * std::cos(angle));
        xy.push_back(cy + radius * std::sin(angle));
    }
    c.fillPolygon(xy, color);
}

void sword(Canvas& c, float w, float h, Rgba hilt)
{
    const float m = std::min(w, h);
    // Blade, guard and grip meet at (0.28, 0.72): the blade starts there, the grip ends there, and
    // it is the midpoint of the guard. Move them together.
    c.line(w * 0.28f, h * 0.72f, w * 0.88f, h * 0.12f, m * 0.12f, kSteel);
    c.line(w * 0.3f, h * 0.7f, w * 0.86f, h * 0.14f, m * 0.03f, kShine);
    c.line(w * 0.14f, h * 0.58f, w * 0.42f, h * 0.86f, m * 0.08f, hilt);
    c.line(w * 0.08f, h * 0.92f, w * 0.28f, h * 0.72f, m * 0.09f, {110, 70, 40, 255});
}

// Upright bow with its string on the right and an arrow across it.
void bow(Canvas& c, float w, float h)
{
    const float m = std::min(w, h);
    c.line(w * 0.62f, h * 0.08f, w * 0.62f, h * 0.92f, m * 0.025f, {235, 235, 225, 255});
    // The limb runs downwards, so its normal points right and the negative bulge sends it left.
    // Its middle lands at 0.62 - 0.42 = 0.2 of the width, where the grip begins.
    polyline(c, limb(w * 0.62f, h * 0.08f, w * 0.62f, h * 0.92f, -w * 0.42f), m * 0.09f, kWood);
    c.line(w * 0.2f, h * 0.5f, w * 0.3f, h * 0.5f, m * 0.11f, kDarkWood); // the grip
    c.line(w * 0.1f, h * 0.5f, w * 0.82f, h * 0.5f, m * 0.035f, {200, 170, 120, 255});
    c.fillPolygon({w * 0.95f, h * 0.5f, w * 0.8f, h * 0.42f, w * 0.8f, h * 0.58f}, kSteel);
    // The inner corner at (0.1, 0.5) is where the shaft starts, which gives the feathers their
    // notch.
    c.fillPolygon({w * 0.06f, h * 0.42f, w * 0.16f, h * 0.5f, w * 0.06f, h * 0.58f, w * 0.1f, h * 0.5f}, {220, 70, 60, 255});
}

// A rod rising to the upper right, crowned by a glowing orb in a claw.
void staff(Canvas& c, float w, float h)
{
    const float m = std::min(w, h);
    c.line(w * 0.12f, h * 0.9f, w * 0.68f, h * 0.34f, m * 0.08f, kWood);
    c.line(w * 0.14f, h * 0.87f, w * 0.66f, h * 0.35f, m * 0.02f, {190, 140, 90, 255});
    // The translucent glow goes first and is wider than the orb, so a ring of 0.07 * m stays
    // visible around it.
    c.fillCircle(w * 0.75f, h * 0.25f, m * 0.2f, Canvas::solid({120, 160, 255, 90}));
    c.fillCircle(w * 0.75f, h * 0.25f, m * 0.13f, Canvas::vertical(h * 0.12f, h * 0.38f, {200, 230, 255, 255}, {70, 90, 220, 255}));
    c.fillCircle(w * 0.71f, h * 0.2f, m * 0.035f, Canvas::solid(kShine));
    // Both prongs start from the same point near the top of the rod and are drawn last, so they
    // lie over the orb's glow.
    c.line(w * 0.62f, h * 0.4f, w * 0.6f, h * 0.22f, m * 0.035f, kGold);
    c.line(w * 0.62f, h * 0.4f, w * 0.82f, h * 0.42f, m * 0.035f, kGold);
}

// A long handle with a broad crescent head at its top.
void axe(Canvas& c, float w, float h)
{
    const float m = std::min(w, h);
    c.line(w * 0.14f, h * 0.92f, w * 0.66f, h * 0.14f, m * 0.08f, kWood);
    // The head is drawn after the handle and hides the handle's upper end.
    c.fillPolygon({w * 0.5f, h * 0.2f, w * 0.7f, h * 0.06f, w * 0.94f, h * 0.24f, w * 0.9f, h * 0.5f, w * 0.7f, h * 0.5f, w * 0.58f, h * 0.38f},
                  kSteel);
    c.line(w * 0.72f, h * 0.08f, w * 0.93f, h * 0.28f, m * 0.03f, kShine);
    c.fillPolygon({w * 0.56f, h * 0.22f, w * 0.4f, h * 0.18f, w * 0.48f, h * 0.34f}, shade(kSteel, 0.8f));
}

// A closed book with a star on its cover and a ribbon marker.
void book(Canvas& c, float w, float h)
{
    const float m = std::min(w, h);
    // The pages sit 0.06 of the width further right than the cover and end 0.02 of the height
    // lower, so they show as a strip on those two sides.
    c.fillRoundRect(w * 0.22f, h * 0.14f, w * 0.6f, h * 0.74f, m * 0.04f, Canvas::solid({246, 238, 210, 255}));
    c.fillRoundRect(w * 0.16f, h * 0.1f, w * 0.6f, h * 0.76f, m * 0.05f, Canvas::vertical(h * 0.1f, h * 0.86f, {80, 70, 170, 255}, {40, 30, 100, 255}));
    c.fillRoundRect(w * 0.16f, h * 0.1f, w * 0.09f, h * 0.76f, m * 0.03f, Canvas::solid({30, 22, 70, 255}));
    c.strokeRoundRect(w * 0.3f, h * 0.2f, w * 0.38f, h * 0.56f, m * 0.03f, m * 0.02f, kGold);
    // Centred in the gold frame: 0.3 + 0.38 / 2 = 0.49 across and 0.2 + 0.56 / 2 = 0.48 down.
    star(c, w * 0.49f, h * 0.48f, m * 0.14f, kGold);
    // The ribbon begins at the cover's lower edge, 0.86, and its raised middle corner cuts the
    // forked end.
    c.fillPolygon({w * 0.6f, h * 0.86f, w * 0.66f, h * 0.86f, w * 0.66f, h * 0.97f, w * 0.63f, h * 0.93f, w * 0.6f, h * 0.97f}, {220, 60, 60, 255});
}

} // namespace

WeaponKind weaponKindOf(const std::string& pictureName)
{
    const std::string_view name(pictureName);
    // The closing underscore is part of the match, so "wp_bow_12.png" is a bow but "wp_bowl_1" is
    // not. Swords need no test of their own because they are the fallback.
    auto named = [&](std::string_view kind) { return name.find(std::string("wp_") + std::string(kind) + "_") == 0; };
    if (named("bow")) return WeaponKind::Bow;
    if (named("staff")) return WeaponKind::Staff;
    if (named("axe")) return WeaponKind::Axe;
    if (named("book")) return WeaponKind::Book;
    return WeaponKind::Sword;
}

void paintWeaponPicture(Canvas& c, const std::string& pictureName)
{
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    switch (weaponKindOf(pictureName)) {
    case WeaponKind::Bow: return bow(c, w, h);
    case WeaponKind::Staff: return staff(c, w, h);
    case WeaponKind::Axe: return axe(c, w, h);
    case WeaponKind::Book: return book(c, w, h);
    // The hilt colour is fixed here, whereas the attachment takes the caller's accent.
    case WeaponKind::Sword: return sword(c, w, h, {60, 110, 170, 255});
    }
}

void paintWeaponAttachment(Canvas& c, const std::string& pictureName, Rgba accent)
{
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    switch (weaponKindOf(pictureName)) {
    case WeaponKind::Bow:
        // Held at its middle; the limbs reach out on both sides of the hand.
        c.line(h * 0.2f, h * 0.85f, w - 8, h * 0.85f, 2, {235, 235, 225, 255});
        // This limb runs left to right, so a positive bulge goes up: its middle is at 0.85 - 0.7 =
        // 0.15 of the height, and the grip is drawn over it at 0.2.
        polyline(c, limb(h * 0.2f, h * 0.85f, w - 8, h * 0.85f, h * 0.7f), h * 0.16f, kWood);
        c.line(w * 0.45f, h * 0.2f, w * 0.55f, h * 0.2f, h * 0.2f, kDarkWood);
        return;
    case WeaponKind::Staff:
        // The rod ends inside the orb. With height 100 and width 400 it reaches x = 330, while the
        // orb spans 315 to 395.
        c.line(4, h / 2, w - h * 0.7f, h / 2, h * 0.2f, kWood);
        c.fillCircle(w - h * 0.45f, h / 2, h * 0.4f, Canvas::vertical(h * 0.1f, h * 0.9f, {200, 230, 255, 255}, {70, 90, 220, 255}));
        c.fillCircle(w - h * 0.55f, h * 0.38f, h * 0.08f, Canvas::solid(kShine));
        return;
    case WeaponKind::Axe:
        c.line(4, h / 2, w - 20, h / 2, h * 0.18f, kWood);
        // The head is measured in pixels from the right edge, so it needs a canvas wider than 70.
        // Its cutting edge dips inwards at mid-height, and it covers the handle's end at w - 20.
        c.fillPolygon({w - 70, h * 0.5f, w - 56, h * 0.04f, w - 6, h * 0.0f, w - 14, h * 0.5f, w - 6, h * 1.0f, w - 56, h * 0.96f}, kSteel);
        return;
    case WeaponKind::Book:
        // The cover's width follows the height, so a longer canvas leaves the rest to the right
        // empty.
        c.fillRoundRect(4, h * 0.08f, h * 1.1f, h * 0.84f, 4, Canvas::solid({80, 70, 170, 255}));
        c.fillRoundRect(4, h * 0.08f, h * 0.18f, h * 0.84f, 3, Canvas::solid({30, 22, 70, 255}));
        star(c, 4 + h * 0.62f, h / 2, h * 0.24f, kGold);
        return;
    case WeaponKind::Sword:
        c.line(h * 0.6f, h / 2, w - 6, h / 2, h * 0.4f, kSteel);
        c.line(h * 0.6f, h / 2, w - 8, h / 2, h * 0.1f, kShine);
        // The guard hides the joint: at height 40 it spans x = 18 to 30, over the blade's start at
        // 24, and the grip drawn next runs up to 20.
        c.fillRoundRect(h * 0.45f, 4, 12, h - 8, 4, Canvas::solid(accent));
        c.line(4, h / 2, h * 0.5f, h / 2, h * 0.3f, {110, 70, 40, 255});
        return;
    }
}

} // namespace content
