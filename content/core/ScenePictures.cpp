/*
 * Paints background scenes from simple shapes, choosing the scene by a word in the picture's name.
 * paintScene passes the canvas size to one scene function, which paints from back to front, so the
 * order of calls decides what hides what. Positions are fractions of width and height, with y
 * growing downwards, so scenes scale with the canvas. Scattered details come from generators with
 * fixed seeds.
 */
#include "content/core/ScenePictures.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace content {

namespace {

// Repeatable scatter: the same picture every run.
class Scatter {
public:
    explicit Scatter(uint32_t seed) : state_(seed) {}
    float next()
    {
        // The unsigned product wraps modulo 2 to the 32nd, which this kind of generator relies on.
        // Changing a constant or a seed moves the scattered details in the scenes.
        state_ = state_ * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat soonest in such a generator. The
        // result runs from 0 to 0.9999 and never reaches 1.
        return static_cast<float>((state_ >> 8) % 10000) / 10000.0f;
    }

private:
    uint32_t state_;
};

void rect(Canvas& c, float x, float y, float w, float h, Rgba color) { c.fillRoundRect(x, y, w, h, 0, Canvas::solid(color)); }

// The gradient ends at the horizon, but the fill goes two pixels further to run under what is
// painted next.
void sky(Canvas& c, Rgba top, Rgba bottom, float horizon)
{
    c.fillRoundRect(0, 0, static_cast<float>(c.width()), horizon + 2, 0, Canvas::vertical(0, horizon, top, bottom));
}

// Ground from the horizon down, its upper edge waving.
void hills(Canvas& c, float horizon, float wave, float phase, Rgba top, Rgba bottom)
{
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The outline starts at the lower left corner, follows 25 points along the waving edge and
    // closes at the lower right.
    std::vector<float> xy{0, h};
    for (int i = 0; i <= 24; ++i) {
        const float x = w * i / 24.0f;
        xy.push_back(x);
        // 6.3 is close to two pi, so about one full wave spans the width, and `phase` shifts it
        // sideways.
        xy.push_back(horizon + wave * std::sin(x / w * 6.3f + phase));
    }
    xy.push_back(w);
    xy.push_back(h);
    // The gradient starts at `horizon - wave`, the highest point the edge can reach, so there is
    // colour under the whole outline.
    Canvas ground(c.width(), c.height());
    ground.fillRoundRect(0, horizon - wave, w, h - horizon + wave, 0, Canvas::vertical(horizon - wave, h, top, bottom));
    // The waving edge: cut the gradient with the polygon by painting it over the sky only where it lies.
    Canvas mask(c.width(), c.height());
    // Just the alpha of this mask is used; the white itself never reaches the picture.
    mask.fillPolygon(xy, {255, 255, 255, 255});
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Rgba m = mask.at(x, y);
            // Mask alpha serves as the blend weight, so a partly covered pixel mixes ground with
            // the sky already on the canvas. Pixels outside the outline stay untouched.
            if (m.a) c.blend(x, y, ground.at(x, y), m.a / 255.0f);
        }
}

void cloud(Canvas& c, float x, float y, float size)
{
    const Rgba white{255, 255, 255, 220};
    c.fillCircle(x, y, size, Canvas::solid(white));
    c.fillCircle(x - size * 0.9f, y + size * 0.3f, size * 0.7f, Canvas::solid(white));
    c.fillCircle(x + size * 0.9f, y + size * 0.25f, size * 0.75f, Canvas::solid(white));
    c.fillRoundRect(x - size * 1.6f, y + size * 0.2f, size * 3.2f, size * 0.75f, size * 0.35f, Canvas::solid(white));
}

// `ground` is the y of the foot. The crown tops out at 0.7 + 0.28 = 0.98 of `height` above it, and
// the side puffs are shaded darker and lighter to give it depth.
void tree(Canvas& c, float x, float ground, float height, Rgba leaves)
{
    c.line(x, ground, x, ground - height * 0.55f, height * 0.09f, {96, 64, 38, 255});
    c.fillCircle(x, ground - height * 0.7f, height * 0.28f, Canvas::solid(leaves));
    c.fillCircle(x - height * 0.18f, ground - height * 0.55f, height * 0.2f, Canvas::solid(shade(leaves, 0.85f)));
    c.fillCircle(x + height * 0.18f, ground - height * 0.57f, height * 0.21f, Canvas::solid(shade(leaves, 1.1f)));
}

// `x` is the left wall, `ground` the y of the foot and `h` the wall height without the roof. The
// roof adds 0.45 of the width: 100 wide and 80 high stands 125 tall, with 8 of overhang on both
// sides.
void house(Canvas& c, float x, float ground, float w, float h, Rgba wall, Rgba roof, bool lit)
{
    rect(c, x, ground - h, w, h, wall);
    c.fillPolygon({x - w * 0.08f, ground - h, x + w / 2, ground - h - w * 0.45f, x + w * 1.08f, ground - h}, roof);
    const Rgba window = lit ? Rgba{255, 214, 110, 255} : Rgba{120, 170, 220, 255};
    rect(c, x + w * 0.15f, ground - h * 0.75f, w * 0.22f, h * 0.22f, window);
    rect(c, x + w * 0.6f, ground - h * 0.75f, w * 0.22f, h * 0.22f, window);
    rect(c, x + w * 0.4f, ground - h * 0.4f, w * 0.2f, h * 0.4f, shade(wall, 0.45f));
}

void castle(Canvas& c, float w, float h)
{
    sky(c, {96, 150, 230, 255}, {196, 224, 250, 255}, h * 0.72f);
    cloud(c, w * 0.18f, h * 0.18f, h * 0.05f);
    cloud(c, w * 0.82f, h * 0.12f, h * 0.04f);
    hills(c, h * 0.72f, h * 0.03f, 1.0f, {96, 160, 80, 255}, {50, 110, 50, 255});
    const Rgba stone{170, 170, 182, 255}, dark = shade(stone, 0.75f), roof{70, 90, 170, 255};
    // The hill edge dips to at most 0.72 + 0.03 = 0.75 of the height, so a foot at 0.8 stands on
    // ground all along.
    const float base = h * 0.8f;
    // Keep with battlements, two towers with pointed roofs, the gate and windows.
    rect(c, w * 0.38f, h * 0.36f, w * 0.24f, base - h * 0.36f, stone);
    // Six blocks at steps of 0.044 of the width; the last starts at 0.6 and ends near the keep's
    // right side at 0.62.
    for (int i = 0; i < 6; ++i)
        rect(c, w * 0.38f + i * w * 0.044f, h * 0.32f, w * 0.024f, h * 0.045f, stone);
    // The left tower ends at 0.38 and the right one starts at 0.62, just where the keep begins and
    // ends; move them together.
    for (float tx : {0.3f, 0.62f}) {
        rect(c, w * tx, h * 0.26f, w * 0.08f, base - h * 0.26f, dark);
        c.fillPolygon({w * (tx - 0.01f), h * 0.26f, w * (tx + 0.04f), h * 0.1f, w * (tx + 0.09f), h * 0.26f}, roof);
        rect(c, w * (tx + 0.03f), h * 0.36f, w * 0.02f, h * 0.06f, {40, 40, 60, 255});
    }
    c.line(w * 0.34f, h * 0.1f, w * 0.34f, h * 0.03f, 3, {80, 60, 40, 255});
    c.fillPolygon({w * 0.34f, h * 0.03f, w * 0.38f, h * 0.05f, w * 0.34f, h * 0.07f}, {220, 60, 60, 255});
    // A corner radius of half the width makes the top a round arch. The two extra pixels run below
    // the base, where the road is painted over them.
    c.fillRoundRect(w * 0.46f, h * 0.58f, w * 0.08f, base - h * 0.58f + 2, w * 0.04f, Canvas::solid({60, 44, 36, 255}));
    for (float wx : {0.41f, 0.56f})
        rect(c, w * wx, h * 0.44f, w * 0.025f, h * 0.07f, {40, 40, 60, 255});
    // The road to the gate.
    c.fillPolygon({w * 0.46f, base, w * 0.54f, base, w * 0.66f, h, w * 0.34f, h}, {196, 170, 120, 255});
}

void field(Canvas& c, float w, float h)
{
    sky(c, {110, 170, 240, 255}, {210, 234, 255, 255}, h * 0.6f);
    c.fillCircle(w * 0.85f, h * 0.14f, h * 0.07f, Canvas::solid({255, 236, 150, 255}));
    cloud(c, w * 0.25f, h * 0.16f, h * 0.05f);
    cloud(c, w * 0.6f, h * 0.26f, h * 0.035f);
    hills(c, h * 0.58f, h * 0.04f, 0.5f, {150, 196, 120, 255}, {110, 170, 90, 255});
    // The nearer range goes over the farther one, with a stronger green and a lower edge.
    hills(c, h * 0.7f, h * 0.05f, 2.2f, {100, 180, 70, 255}, {50, 130, 40, 255});
    c.fillPolygon({w * 0.48f, h * 0.68f, w * 0.52f, h * 0.68f, w * 0.7f, h, w * 0.3f, h}, {200, 176, 120, 255});
    Scatter scatter(7);
    const Rgba flowers[] = {{250, 240, 120, 255}, {255, 150, 170, 255}, {255, 255, 255, 255}};
    for (int i = 0; i < 60; ++i) {
        const float x = scatter.next() * w, y = h * (0.74f + 0.25f * scatter.next());
        // Leaves a strip around the middle bare that widens downwards, roughly like the path. At
        // 480 by 320 and y = 288 it reaches (288 - 217.6) * 0.7 + 14.4, about 64 pixels, to either
        // side. Skipped flowers are not replaced, so fewer than 60 may show.
        if (std::abs(x - w / 2) < (y - h * 0.68f) * 0.7f + w * 0.03f) continue;
        c.fillCircle(x, y, h * 0.006f, Canvas::solid(flowers[i % 3]));
    }
}

void room(Canvas& c, float w, float h)
{
    c.fillRoundRect(0, 0, w, h * 0.72f, 0, Canvas::vertical(0, h * 0.72f, {236, 222, 196, 255}, {214, 196, 166, 255}));
    c.fillRoundRect(0, h * 0.72f, w, h * 0.28f, 0, Canvas::vertical(h * 0.72f, h, {170, 118, 72, 255}, {120, 80, 46, 255}));
    // Seven seams divide the floor into eight boards.
    for (int i = 1; i < 8; ++i)
        c.line(w * i / 8.0f, h * 0.72f, w * i / 8.0f, h, 2, {104, 70, 40, 255});
    rect(c, 0, h * 0.7f, w, h * 0.025f, {110, 76, 48, 255});
    // Window with the sky behind, curtains, a table with a candle, a framed picture.
    rect(c, w * 0.16f, h * 0.14f, w * 0.22f, h * 0.36f, {120, 80, 50, 255});
    // Inset from the brown rectangle painted before it, whose uncovered rim becomes the window
    // frame. The two bars cross at the pane's centre.
    c.fillRoundRect(w * 0.17f, h * 0.16f, w * 0.2f, h * 0.32f, 0, Canvas::vertical(h * 0.16f, h * 0.48f, {120, 180, 240, 255}, {200, 230, 250, 255}));
    c.line(w * 0.27f, h * 0.16f, w * 0.27f, h * 0.48f, 5, {120, 80, 50, 255});
    c.line(w * 0.17f, h * 0.32f, w * 0.37f, h * 0.32f, 5, {120, 80, 50, 255});
    // The curtains come after the window so that they overlap its sides.
    c.fillPolygon({w * 0.13f, h * 0.12f, w * 0.19f, h * 0.12f, w * 0.16f, h * 0.56f, w * 0.12f, h * 0.56f}, {180, 60, 70, 255});
    c.fillPolygon({w * 0.35f, h * 0.12f, w * 0.41f, h * 0.12f, w * 0.42f, h * 0.56f, w * 0.38f, h * 0.56f}, {180, 60, 70, 255});
    rect(c, w * 0.58f, h * 0.2f, w * 0.16f, h * 0.2f, {150, 110, 40, 255});
    c.fillRoundRect(w * 0.595f, h * 0.225f, w * 0.13f, h * 0.15f, 0, Canvas::vertical(h * 0.225f, h * 0.375f, {130, 190, 140, 255}, {70, 130, 90, 255}));
    c.fillRoundRect(w * 0.5f, h * 0.6f, w * 0.34f, h * 0.05f, 6, Canvas::solid({140, 90, 50, 255}));
    // The legs start at 0.64 of the height, inside the table top that ends at 0.65, so no gap
    // opens.
    for (float lx : {0.52f, 0.81f})
        rect(c, w * lx, h * 0.64f, w * 0.02f, h * 0.2f, {110, 70, 40, 255});
    // The candle's foot is at 0.52 + 0.08 = 0.6 of the height, the table's upper edge; moving the
    // table means moving the candle and its flame too.
    rect(c, w * 0.66f, h * 0.52f, w * 0.014f, h * 0.08f, {250, 246, 230, 255});
    c.fillCircle(w * 0.667f, h * 0.505f, h * 0.014f, Canvas::solid({255, 190, 60, 255}));
}

void forest(Canvas& c, float w, float h)
{
    sky(c, {150, 200, 220, 255}, {220, 236, 210, 255}, h * 0.7f);
    hills(c, h * 0.72f, h * 0.02f, 0.3f, {90, 150, 70, 255}, {50, 100, 40, 255});
    Scatter scatter(11);
    // The far layer has eleven small, pale trees; the near one has six larger, darker trees
    // standing lower, painted over it.
    for (int layer = 0; layer < 2; ++layer) {
        const float ground = h * (layer ? 0.9f : 0.74f), size = h * (layer ? 0.6f : 0.38f);
        const Rgba leaves = layer ? Rgba{40, 120, 60, 255} : Rgba{90, 150, 90, 255};
        // A tree stays within its own column, between 0.2 and 0.8 of it, so trees spread evenly
        // without looking lined up. In the near layer, i = 2 stands between 2.2 / 6 and 2.8 / 6 of
        // the width.
        for (int i = 0; i < (layer ? 6 : 11); ++i)
            tree(c, w * (i + 0.2f + 0.6f * scatter.next()) / (layer ? 6.0f : 11.0f), ground, size * (0.8f + 0.3f * scatter.next()), leaves);
    }
    // Light falling between the trees.
    c.fillPolygon({w * 0.42f, 0, w * 0.5f, 0, w * 0.62f, h, w * 0.46f, h}, {255, 250, 200, 40});
}

void night(Canvas& c, float w, float h)
{
    sky(c, {10, 14, 44, 255}, {46, 54, 110, 255}, h * 0.8f);
    Scatter scatter(5);
    for (int i = 0; i < 90; ++i)
        c.fillCircle(scatter.next() * w, scatter.next() * h * 0.6f, 1 + 1.5f * scatter.next(), Canvas::solid({255, 255, 230, 230}));
    c.fillCircle(w * 0.8f, h * 0.18f, h * 0.08f, Canvas::solid({250, 240, 190, 255}));
    // A second disc in a night-sky colour, shifted up and to the right, cuts the moon to a
    // crescent. It must follow the moon.
    c.fillCircle(w * 0.825f, h * 0.16f, h * 0.075f, Canvas::solid({14, 20, 54, 255}));
    rect(c, 0, h * 0.8f, w, h * 0.2f, {20, 20, 36, 255});
    // Twelve houses fill the width, with a tenth of their column left as a gap. Their feet at 0.82
    // lie below the ground's edge at 0.8, so they merge with the dark ground.
    for (int i = 0; i < 12; ++i) {
        const float x = w * i / 12.0f, width = w / 12.0f * 0.9f, height = h * (0.14f + 0.16f * scatter.next());
        house(c, x, h * 0.82f, width, height, {34, 32, 54, 255}, {24, 22, 40, 255}, true);
    }
}

void town(Canvas& c, float w, float h)
{
    sky(c, {120, 180, 240, 255}, {220, 236, 250, 255}, h * 0.7f);
    cloud(c, w * 0.7f, h * 0.14f, h * 0.045f);
    rect(c, 0, h * 0.78f, w, h * 0.22f, {180, 170, 150, 255});
    // Paving lines lean right by 0.03 of the width on their way down.
    for (int i = 0; i < 14; ++i)
        c.line(w * i / 14.0f, h * 0.78f, w * i / 14.0f + w * 0.03f, h, 2, {150, 140, 124, 255});
    const Rgba walls[] = {{236, 210, 170, 255}, {220, 190, 160, 255}, {240, 230, 210, 255}};
    const Rgba roofs[] = {{190, 80, 60, 255}, {90, 110, 170, 255}, {150, 90, 60, 255}};
    // The last house starts at 0.02 + 5 * 0.165 = 0.845 of the width and ends at 0.975, so six
    // just fit. Wall heights alternate between 0.24 and 0.3, and colours repeat after three.
    for (int i = 0; i < 6; ++i)
        house(c, w * (0.02f + i * 0.165f), h * 0.78f, w * 0.13f, h * (0.24f + 0.06f * (i % 2)), walls[i % 3], roofs[i % 3], false);
}

void daySky(Canvas& c, float w, float h)
{
    // The horizon is the full height, as this scene has no ground.
    sky(c, {70, 130, 230, 255}, {200, 226, 255, 255}, h);
    c.fillCircle(w * 0.2f, h * 0.2f, h * 0.08f, Canvas::solid({255, 240, 170, 255}));
    cloud(c, w * 0.45f, h * 0.35f, h * 0.07f);
    cloud(c, w * 0.78f, h * 0.55f, h * 0.09f);
    cloud(c, w * 0.15f, h * 0.75f, h * 0.06f);
}

// A plain substring test that minds upper and lower case.
bool has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

} // namespace

bool paintScene(Canvas& c, const std::string& name)
{
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The first match wins, so the order is part of the behaviour: a name with both "castle" and
    // "night" gets the night scene. With no match the canvas is left untouched and the result is
    // false.
    if (has(name, "night")) night(c, w, h);
    else if (has(name, "castle")) castle(c, w, h);
    else if (has(name, "field")) field(c, w, h);
    else if (has(name, "room")) room(c, w, h);
    else if (has(name, "forest")) forest(c, w, h);
    else if (has(name, "town")) town(c, w, h);
    else if (has(name, "sky")) daySky(c, w, h);
    else return false;
    return true;
}

} // namespace content
