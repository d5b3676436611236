/*
 * Draws the pictures from shapes and text alone, with no image loaded. The one public function
 * picks a painter by its kind word, and each painter derives its geometry mostly from the canvas's
 * own width and height, so a picture adapts to the size it is given. What is drawn later covers
 * what was drawn earlier, so the order of calls inside a painter is its order of layers. Nothing
 * is kept between calls.
 */
#include "content/core/BattlePictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kInk{30, 24, 40, 255};

// A plain substring test: ".red" is also found inside a longer word such as ".redder", so style
// words should not contain one another.
bool has(const std::string& style, std::string_view word) { return style.find(word) != std::string::npos; }

// The first match wins, so a style holding both ".red" and ".blue" comes out red. Gold is the
// fallback, which is why ".gold" needs no test of its own.
Rgba wordColor(const std::string& style)
{
    if (has(style, ".red")) return {236, 64, 56, 255};
    if (has(style, ".blue")) return {80, 170, 255, 255};
    if (has(style, ".grey")) return {170, 176, 190, 255};
    return {255, 206, 60, 255};
}

void paintWord(Canvas& c, TextPainter& text, const std::string& style, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    const Rgba color = wordColor(style);
    // The box leaves a margin of 3% at each side. The width passed before the shaded colour is a
    // fourteenth of the height but at least 2: a height of 84 gives 6, a height of 20 gives 1 and
    // is raised to 2.
    text.drawCentered(c, caption, w / 2, h / 2, static_cast<int>(w * 0.94f), static_cast<int>(h * 0.78f), color,
                      std::max(2, static_cast<int>(h / 14)), shade(color, 0.3f));
}

// The game puts the wave number at x 630 and the wave count at x 750, both at half height.
void paintWaveTitle(Canvas& c, TextPainter& text, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    c.fillRoundRect(0, h * 0.12f, w, h * 0.76f, h * 0.2f, Canvas::vertical(h * 0.12f, h * 0.88f, {30, 36, 80, 220}, {10, 12, 34, 220}));
    c.line(0, h * 0.14f, w, h * 0.14f, 3, {255, 206, 90, 255});
    c.line(0, h * 0.86f, w, h * 0.86f, 3, {255, 206, 90, 255});
    // The caption must end before the wave number at x 630. At a width of 1000 the limit is 590,
    // so the centre is 335 and the box 470 wide, from 100 to 570. Below a width of about 843 the
    // 70% rule takes over.
    const float digitsLeft = std::min(590.0f, w * 0.7f);
    text.drawCentered(c, caption, digitsLeft / 2 + 40, h / 2, static_cast<int>(digitsLeft - 120), static_cast<int>(h * 0.5f),
                      {255, 226, 120, 255}, 3, kInk);
    // 690 is the midpoint of the two digit places, 630 and 750. A band no wider than 700 does not
    // reach the second place, so it gets no slash.
    if (w > 700)
        text.drawCentered(c, "/", 690, h / 2, 40, static_cast<int>(h * 0.5f), kWhite, 2, kInk);
}

void paintBurst(Canvas& c, TextPainter& text, const std::string& caption)
{
    // Half the shorter side, so the burst stays round and inside the canvas when it is not square.
    const float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // The added 0.5 measures from the middle of the pixel. The glow is 0.8 at the centre,
            // 0.4 halfway out and 0 at distance r; the clamp keeps the corners beyond r from going
            // negative.
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
            c.blend(x, y, {255, 240, 170, 255}, std::clamp(1.0f - d, 0.0f, 1.0f) * 0.8f);
        }
    std::vector<float> star;
    // Sixteen points alternate between the outer and inner radius, which makes eight spikes. The
    // angle starts at -90 degrees, so the first spike points straight up, and grows by 22.5
    // degrees a step.
    for (int i = 0; i < 16; ++i) {
        const float radius = (i % 2 ? 0.42f : 0.98f) * r;
        const float a = static_cast<float>(-M_PI / 2 + M_PI * i / 8);
        star.push_back(cx + radius * std::cos(a));
        star.push_back(cy + radius * std::sin(a));
    }
    c.fillPolygon(star, {255, 190, 40, 235});
    // Uses the same 0.42 as the star's inner points, so the spikes start right at the edge of the
    // disc.
    c.fillCircle(cx, cy, r * 0.42f, Canvas::solid({255, 250, 220, 255}));
    text.drawCentered(c, caption, cx, cy, static_cast<int>(r * 0.7f), static_cast<int>(r * 0.6f), {200, 90, 10, 255});
}

void paintSight(Canvas& c)
{
    // The 3 pixels taken off leave room for the arms, which run 2 beyond r: on a 100 by 100 canvas
    // r is 47 and the arms end 49 from the centre.
    const float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
    const Rgba red{240, 50, 50, 255};
    c.strokeCircle(cx, cy, r, std::max(3.0f, r / 10), red);
    c.strokeCircle(cx, cy, r * 0.45f, std::max(2.0f, r / 16), red);
    for (int i = 0; i < 4; ++i) {
        // Gives the directions right, left, down and up in turn. The arms start at 0.6 of r,
        // outside the inner ring at 0.45, so the middle stays open around the dot.
        const float dx = i == 0 ? 1.0f : i == 1 ? -1.0f : 0.0f, dy = i == 2 ? 1.0f : i == 3 ? -1.0f : 0.0f;
        c.line(cx + dx * r * 0.6f, cy + dy * r * 0.6f, cx + dx * (r + 2), cy + dy * (r + 2), std::max(3.0f, r / 10), red);
    }
    c.fillCircle(cx, cy, std::max(2.0f, r / 12), Canvas::solid(red));
}

void paintPlate(Canvas& c)
{
    // Must stay below half the shorter side, or the rounded corners would leave no straight edge
    // between them.
    const float w = c.width(), h = c.height(), r = std::min(w, h) * 0.35f;
    c.fillRoundRect(0, 0, w, h, r, Canvas::solid({10, 14, 30, 170}));
    c.strokeRoundRect(0, 0, w, h, r, 2, {170, 180, 220, 200});
}

void paintChest(Canvas& c)
{
    const float w = c.width(), h = c.height();
    const Rgba wood{170, 96, 40, 255}, gold{246, 200, 70, 255};
    // Painted from back to front: the body starts at 48% and overlaps the lid, which ends at 52%.
    // The outline spans both, from 22% to 86%, and the gold band from 46% to 53% hides the seam.
    c.fillRoundRect(w * 0.08f, h * 0.22f, w * 0.84f, h * 0.3f, w * 0.14f, Canvas::vertical(h * 0.22f, h * 0.52f, shade(wood, 1.3f), wood));
    c.fillRoundRect(w * 0.08f, h * 0.48f, w * 0.84f, h * 0.38f, w * 0.05f, Canvas::vertical(h * 0.48f, h * 0.86f, wood, shade(wood, 0.65f)));
    c.strokeRoundRect(w * 0.08f, h * 0.22f, w * 0.84f, h * 0.64f, w * 0.08f, std::max(1.5f, w / 24), shade(wood, 0.4f));
    c.fillRoundRect(w * 0.08f, h * 0.46f, w * 0.84f, h * 0.07f, 1, Canvas::solid(gold));
    c.fillRoundRect(w * 0.42f, h * 0.42f, w * 0.16f, h * 0.2f, w * 0.03f, Canvas::solid(gold));
    c.fillCircle(w * 0.5f, h * 0.5f, w * 0.03f, Canvas::solid(kInk));
}

// Who beats whom: 戦 over 知, 運 over 戦, 技 over 運, 知 over 技; each arrow points at the side
// it beats.
void paintDiagram(Canvas& c, TextPainter& text)
{
    const float w = c.width(), h = c.height(), cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
    c.fillCircle(cx, cy, r - 1, Canvas::solid({20, 24, 50, 210}));
    c.strokeCircle(cx, cy, r - 2, 2, {200, 200, 230, 255});
    struct Node { const char* glyph; Rgba color; float x, y; };
    const float d = r * 0.52f, s = r * 0.27f;
    const Node nodes[] = {{"知", {70, 120, 230, 255}, cx, cy - d},
                          {"技", {60, 180, 90, 255}, cx + d, cy},
                          {"運", {235, 190, 40, 255}, cx, cy + d},
                          {"戦", {220, 70, 60, 255}, cx - d, cy}};
    // Arrows run 戦→知→技→運→戦, the order the nodes are placed around the ring.
    for (int i = 0; i < 4; ++i) {
        // The node before this one on the ring; for i = 0 the index is 3, which closes the cycle
        // with the arrow from 戦 to 知.
        const Node& from = nodes[(i + 3) % 4];
        const Node& to = nodes[i];
        const float mx = (from.x + to.x) / 2, my = (from.y + to.y) / 2;
        const float ux = (to.x - from.x), uy = (to.y - from.y), len = std::hypot(ux, uy);
        const float nx = ux / len, ny = uy / len;
        c.line(mx - nx * s * 0.7f, my - ny * s * 0.7f, mx + nx * s * 0.7f, my + ny * s * 0.7f, std::max(2.0f, r / 20), kWhite);
        c.fillPolygon({mx + nx * s, my + ny * s, mx + nx * s * 0.3f - ny * s * 0.45f, my + ny * s * 0.3f + nx * s * 0.45f,
                       mx + nx * s * 0.3f + ny * s * 0.45f, my + ny * s * 0.3f - nx * s * 0.45f},
                      kWhite);
    }
    // Comes after the arrows so that the discs cover the arrow parts reaching under them.
    for (const Node& n : nodes) {
        c.fillCircle(n.x, n.y, s, Canvas::solid(n.color));
        c.strokeCircle(n.x, n.y, s, 1.5f, kWhite);
        text.drawCentered(c, n.glyph, n.x, n.y, static_cast<int>(s * 1.5f), static_cast<int>(s * 1.3f), kWhite, 1, kInk);
    }
}

} // namespace

// The kind must match as a whole, and an unknown one leaves the canvas untouched. Only "word"
// looks at the style; "sight", "plate", "chest" and "diagram" ignore the caption.
bool paintBattlePicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& style,
                        const std::string& caption)
{
    if (kind == "word")
        paintWord(c, text, style, caption);
    else if (kind == "wave")
        paintWaveTitle(c, text, caption);
    else if (kind == "burst")
        paintBurst(c, text, caption);
    else if (kind == "sight")
        paintSight(c);
    else if (kind == "plate")
        paintPlate(c);
    else if (kind == "chest")
        paintChest(c);
    else if (kind == "diagram")
        paintDiagram(c, text);
    else
        return false;
    return true;
}

} // namespace content
