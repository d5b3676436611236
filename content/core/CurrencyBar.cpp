#include "content/core/CurrencyBar.h"

#include <cmath>

namespace content {

namespace {

// Icon centres: between the previous count's right end and where a seven-digit count starts.
constexpr float kKeyX = 22, kRingX = 154, kRainbowX = 294;
constexpr float kIconRadius = 11;

void paintKey(Canvas& c, float cx, float cy)
{
    const Rgba gold{240, 196, 60, 255}, dark{120, 80, 20, 255};
    // Bow on the left, shaft to the right, two teeth hanging down.
    c.strokeCircle(cx - 5, cy, 5, 3, gold);
    c.line(cx, cy, cx + kIconRadius, cy, 3, gold);
    c.line(cx + 6, cy, cx + 6, cy + 5, 2.5f, gold);
    c.line(cx + 10, cy, cx + 10, cy + 4, 2.5f, gold);
    c.strokeCircle(cx - 5, cy, 7, 1, dark);
}

void paintRing(Canvas& c, float cx, float cy, bool rainbow)
{
    if (!rainbow) {
        c.strokeCircle(cx, cy, kIconRadius - 3, 5, {236, 186, 46, 255});
        c.strokeCircle(cx, cy, kIconRadius - 3, 1.5f, {255, 236, 150, 255});
        return;
    }
    static const Rgba bands[] = {{230, 60, 60, 255},  {240, 150, 40, 255}, {240, 220, 60, 255},
                                 {70, 190, 90, 255},  {60, 140, 230, 255}, {150, 80, 210, 255}};
    // Six arcs of the ring, one colour each.
    constexpr int kSteps = 36;
    for (int i = 0; i < kSteps; ++i) {
        float a0 = static_cast<float>(2 * M_PI * i / kSteps), a1 = static_cast<float>(2 * M_PI * (i + 1) / kSteps);
        float r = kIconRadius - 3;
        c.line(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), 5, bands[i * 6 / kSteps]);
    }
}

} // namespace

void paintCurrencyBar(Canvas& c)
{
    const float w = c.width(), h = c.height();
    c.fillRoundRect(0, 0, w, h, h * 0.3f, Canvas::vertical(0, h, {44, 52, 92, 235}, {22, 26, 52, 235}));
    c.strokeRoundRect(0, 0, w, h, h * 0.3f, 2, {150, 170, 230, 255});
    // Faint dividers between the three counts.
    for (float x : {132.0f, 272.0f})
        c.line(x, h * 0.2f, x, h * 0.8f, 1.5f, {150, 170, 230, 120});
    const float cy = h / 2;
    paintKey(c, kKeyX, cy);
    paintRing(c, kRingX, cy, false);
    paintRing(c, kRainbowX, cy, true);
}

} // namespace content
