/*
 * Paints the pictures of a lottery screen as simple shapes on a canvas the caller has already
 * sized. One entry function matches the kind word exactly, then calls a painter or draws in place,
 * with many measures taken as fractions of the canvas size. Colours can depend on a number in the
 * picture's name, a word in the style or the caption's length. An unknown kind gives false and
 * leaves the canvas untouched.
 */
#include "content/core/LotteryPictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kGold{246, 196, 70, 255};
constexpr Rgba kDarkGold{150, 96, 24, 255};

bool has(const std::string& style, std::string_view word) { return style.find(word) != std::string::npos; }

// The number in a name such as "gacha_jail_3.png" (1 when there is none).
int numberIn(const std::string& name)
{
    int number = 0;
    // Tells a real 0 from no number: "lock_0.png" gives 0, "lock.png" gives 1.
    bool found = false;
    for (char ch : name) {
        if (ch >= '0' && ch <= '9') {
            number = number * 10 + (ch - '0');
            found = true;
        } else if (found) {
            // Stops after the first run of digits, so "jail_2_15.png" gives 2.
            break;
        }
    }
    return found ? number : 1;
}

Rgba tint(int n)
{
    static const Rgba tints[] = {{110, 116, 130, 255}, {150, 90, 60, 255}, {70, 110, 160, 255}, {120, 70, 150, 255}, {170, 140, 50, 255}};
    // Wraps after five tints: 6 gives (6 - 1) % 5 = 0, the first again. Numbers below 1 count as
    // 1, which keeps the index from going negative.
    return tints[(std::max(n, 1) - 1) % 5];
}

Rgba scaled(Rgba c, float f)
{
    // Clamped before the cast, since a float too large for uint8_t has no defined result: 200 at
    // factor 1.7 is 340 and becomes 255. Alpha is left alone.
    auto ch = [f](uint8_t v) { return static_cast<uint8_t>(std::clamp(v * f, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

std::vector<float> starPoints(float cx, float cy, float outer, float inner)
{
    std::vector<float> xy;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? inner : outer;
        // Ten points 36 degrees apart, alternating between the two radii. The start at -90 degrees
        // is the top, because y grows downwards.
        const float a = static_cast<float>(-M_PI / 2 + M_PI * i / 5);
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return xy;
}

// A jail door: an iron frame with bars and cross bands, the lock side to the right.
void paintJail(Canvas& c, const std::string& name)
{
    const float w = c.width(), h = c.height();
    const Rgba iron = tint(numberIn(name));
    c.fillRoundRect(0, 0, w, h, 10, Canvas::vertical(0, h, scaled(iron, 0.55f), scaled(iron, 0.3f)));
    c.strokeRoundRect(2, 2, w - 4, h - 4, 10, 8, scaled(iron, 1.3f));
    // Counts the gaps, not the bars: the loop draws five, at x = 50 to 250 on a canvas 300 wide.
    const int bars = 6;
    for (int i = 1; i < bars; ++i) {
        const float x = w * i / bars;
        c.line(x, 12, x, h - 12, 10, scaled(iron, 1.2f));
        c.line(x - 2, 12, x - 2, h - 12, 3, scaled(iron, 1.6f));
    }
    // Drawn after the bars to lie over them. The rivets go on the crossings last, so both loops
    // must use the same heights.
    for (float y : {h * 0.2f, h * 0.5f, h * 0.8f}) c.line(8, y, w - 8, y, 14, scaled(iron, 1.0f));
    for (float y : {h * 0.2f, h * 0.5f, h * 0.8f})
        for (int i = 1; i < bars; ++i) c.fillCircle(w * i / bars, y, 5, Canvas::solid(scaled(iron, 1.7f)));
}

// A padlock: shackle above a gold body with a keyhole.
void paintLock(Canvas& c, const std::string& name)
{
    const float w = c.width(), h = c.height();
    const Rgba body = numberIn(name) == 2 ? Rgba{200, 205, 215, 255} : numberIn(name) == 3 ? Rgba{220, 120, 200, 255} : kGold;
    // A full ring centred on the body's top edge. The body is painted next and hides the lower
    // half, which leaves the shackle.
    c.strokeCircle(w / 2, h * 0.4f, w * 0.26f, w * 0.09f, scaled(body, 0.75f));
    c.fillRoundRect(w * 0.12f, h * 0.4f, w * 0.76f, h * 0.56f, w * 0.1f, Canvas::vertical(h * 0.4f, h, scaled(body, 1.15f), scaled(body, 0.7f)));
    c.strokeRoundRect(w * 0.12f, h * 0.4f, w * 0.76f, h * 0.56f, w * 0.1f, 3, scaled(body, 0.45f));
    c.fillCircle(w / 2, h * 0.62f, w * 0.08f, Canvas::solid({40, 30, 20, 255}));
    c.fillPolygon({w * 0.46f, h * 0.64f, w * 0.54f, h * 0.64f, w * 0.57f, h * 0.84f, w * 0.43f, h * 0.84f}, {40, 30, 20, 255});
}

// Soft light: bright in the middle, fading to nothing at the edge.
void paintGlow(Canvas& c, Rgba color)
{
    const float cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Distance in units of half the width and height: 0 in the centre, 1 at the middle of
            // an edge, more in the corners, which get nothing. Squaring softens the falloff:
            // halfway out, 0.5 becomes 0.25.
            const float d = std::hypot((x + 0.5f - cx) / cx, (y + 0.5f - cy) / cy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            c.blend(x, y, color, a * a);
        }
}

// Rays of light from the centre, for the flash and the turning light behind prizes.
void paintRays(Canvas& c, Rgba color)
{
    const float cx = c.width() / 2.0f, cy = c.height() / 2.0f, r = std::min(cx, cy);
    paintGlow(c, color);
    const int rays = 16;
    for (int i = 0; i < rays; ++i) {
        // A step is 360 / 16 = 22.5 degrees and the ray fills half of it, so rays and gaps are
        // equally wide.
        const float a0 = static_cast<float>(2 * M_PI * i / rays), a1 = a0 + static_cast<float>(M_PI / rays);
        c.fillPolygon({cx, cy, cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1)},
                      {color.r, color.g, color.b, 110});
    }
}

void paintArrow(Canvas& c, bool down)
{
    const float w = c.width(), h = c.height();
    std::vector<float> tip = down ? std::vector<float>{w * 0.1f, h * 0.2f, w * 0.9f, h * 0.2f, w * 0.5f, h * 0.9f}
                                  : std::vector<float>{w * 0.1f, h * 0.8f, w * 0.9f, h * 0.8f, w * 0.5f, h * 0.1f};
    c.fillPolygon(tip, {255, 80, 60, 255});
}

} // namespace

bool paintLotteryPicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& name,
                         const std::string& style, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    if (kind == "jail") {
        paintJail(c, name);
    } else if (kind == "padlock") {
        paintLock(c, name);
    } else if (kind == "glow") {
        paintGlow(c, has(style, "warm") ? Rgba{255, 240, 180, 255} : kWhite);
    } else if (kind == "rays") {
        paintRays(c, {255, 236, 150, 255});
    } else if (kind == "star") {
        c.fillPolygon(starPoints(w / 2, h / 2, w * 0.48f, w * 0.2f), kGold);
        c.fillPolygon(starPoints(w / 2, h / 2, w * 0.3f, w * 0.12f), {255, 236, 150, 255});
    } else if (kind == "arrow") {
        paintArrow(c, has(style, "down"));
    } else if (kind == "cost") {
        // A plate whose left part takes the price digits (the page right-aligns them 35 units
        // from the right edge, 11 units a digit); the payment's sign stands right of them.
        c.fillRoundRect(0, 0, w, h, h * 0.3f, Canvas::solid({20, 24, 44, 210}));
        c.strokeRoundRect(1, 1, w - 2, h - 2, h * 0.3f, 2, kGold);
        // The sign is centred 13 units from the right edge, within the 35 units that the digits
        // leave free.
        text.drawCentered(c, caption, w - 13, h / 2, 20, static_cast<int>(h * 0.6f), kGold, 1, kDarkGold);
    } else if (kind == "lotbanner") {
        // The lottery's name large in the upper part; the strip at the bottom holds its buttons.
        const Rgba base = tint(static_cast<int>(caption.size() % 5) + 1);
        // The base tint depends on the caption's length in bytes, so one caption keeps its colour:
        // 12 bytes give 12 % 5 + 1 = 3, the third tint.
        c.fillRoundRect(0, 0, w, h, 24, Canvas::vertical(0, h, scaled(base, 1.5f), scaled(base, 0.6f)));
        c.strokeRoundRect(2, 2, w - 4, h - 4, 24, 6, kGold);
        // Nine stars from 8% to 92% of the width, the odd ones 18 units lower.
        for (int i = 0; i < 9; ++i)
            c.fillPolygon(starPoints(w * (0.08f + 0.105f * i), h * 0.14f + 18 * (i % 2), 16, 7), {255, 240, 180, 200});
        text.drawCentered(c, caption, w / 2, h * 0.42f, static_cast<int>(w * 0.85f), static_cast<int>(h * 0.25f), kWhite, 3,
                          scaled(base, 0.35f));
        c.fillRoundRect(10, h - 120, w - 20, 110, 18, Canvas::solid({10, 12, 30, 150}));
    } else {
        return false;
    }
    return true;
}

} // namespace content
