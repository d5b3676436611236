#include "content/core/FramePainter.h"

#include "content/core/EventBanner.h"

#include "content/core/LotteryPictures.h"
#include "content/core/BattlePictures.h"
#include "content/core/SkillPictures.h"

#include "content/core/CurrencyBar.h"
#include "content/core/ScenePictures.h"
#include "content/core/TutorialPages.h"
#include "content/core/WeaponPictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace content {

namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kInk{24, 28, 48, 255};

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Colour by role so that confirming, cancelling, navigating and decorating read apart at a glance.
Rgba roleColor(const std::string& name)
{
    if (contains(name, "ok") || contains(name, "accept") || contains(name, "start") || contains(name, "buy") ||
        contains(name, "allget") || contains(name, "equip"))
        return {58, 170, 92, 255};
    if (contains(name, "cancel") || contains(name, "reject") || contains(name, "close") || contains(name, "retire") ||
        contains(name, "release"))
        return {196, 70, 70, 255};
    if (contains(name, "back") || contains(name, "home") || contains(name, "previous") || contains(name, "next"))
        return {110, 118, 140, 255};
    if (contains(name, "gacha"))
        return {214, 120, 36, 255};
    if (contains(name, "battle"))
        return {176, 60, 120, 255};
    if (contains(name, "training") || contains(name, "weapon"))
        return {60, 120, 200, 255};
    if (contains(name, "friend") || contains(name, "party"))
        return {40, 150, 160, 255};
    static const Rgba palette[] = {{70, 110, 200, 255}, {120, 80, 190, 255}, {40, 140, 170, 255}, {150, 100, 50, 255}};
    return palette[nameHash(name) % 4];
}

Rgba attributeColor(int bit)
{
    switch (bit) {
    case 1: return {70, 120, 230, 255};  // 知
    case 2: return {220, 70, 60, 255};   // 戦
    case 4: return {235, 190, 40, 255};  // 運
    default: return {60, 180, 90, 255};  // 技
    }
}

const char* attributeGlyph(int bit)
{
    switch (bit) {
    case 1: return "知";
    case 2: return "戦";
    case 4: return "運";
    default: return "技";
    }
}

Rgba digitColor(const std::string& style)
{
    if (contains(style, "gold"))
        return {255, 206, 60, 255};
    if (contains(style, "silver"))
        return {210, 214, 224, 255};
    if (contains(style, "red"))
        return {240, 70, 60, 255};
    if (contains(style, "green"))
        return {80, 220, 100, 255};
    return kWhite;
}

void paintButton(Canvas& c, TextPainter& text, const std::string& name, const std::string& style, const std::string& caption)
{
    float w = c.width(), h = c.height();
    Rgba base = roleColor(name);
    bool selected = contains(style, "selected");
    bool disabled = contains(style, "disabled");
    if (disabled)
        base = {120, 120, 120, 255};
    if (selected)
        base = shade(base, 1.25f);
    float r = std::min(h, w) * 0.3f;
    c.fillRoundRect(1, 2, w - 2, h - 2, r, Canvas::solid({0, 0, 0, 110}));
    c.fillRoundRect(1, 0, w - 2, h - 3, r, Canvas::vertical(0, h, shade(base, 1.35f), shade(base, 0.7f)));
    c.strokeRoundRect(1, 0, w - 2, h - 3, r, std::max(2.0f, h / 20), selected ? Rgba{255, 220, 90, 255} : shade(base, 0.5f));
    c.fillRoundRect(w * 0.08f, h * 0.1f, w * 0.84f, h * 0.3f, r * 0.6f, Canvas::solid({255, 255, 255, 50}));
    // A button that carries a count (drawn by the game 20 units from its right edge) keeps its
    // caption clear of it.
    // One that carries a plate over its right half ("left") keeps the caption on its left.
    const float captionWidth = contains(style, "count") ? w - 40 : contains(style, "left") ? w * 0.45f : w;
    text.drawCentered(c, caption, captionWidth / 2, h / 2 - 1, static_cast<int>(captionWidth * 0.86f), static_cast<int>(h * 0.5f),
                      disabled ? Rgba{200, 200, 200, 255} : kWhite, 1, shade(base, 0.4f));
    if (contains(style, "count"))
        c.fillRoundRect(w - 38, h * 0.2f, 32, h * 0.6f, 8, Canvas::solid(shade(base, 0.55f)));
}

void paintPanel(Canvas& c, TextPainter& text, const std::string& style, const std::string& caption)
{
    float w = c.width(), h = c.height();
    // Light panels carry black text (dialogs, unlock and mission windows); dark ones carry white.
    bool paper = contains(style, "tutorial") || contains(style, "alert") || contains(style, "paper");
    Rgba top = paper ? Rgba{250, 242, 220, 255} : Rgba{38, 48, 86, 230};
    Rgba bottom = paper ? Rgba{232, 214, 176, 255} : Rgba{22, 26, 52, 230};
    float r = std::min({w, h, 120.0f}) * 0.12f;
    c.fillRoundRect(0, 0, w, h, r, Canvas::vertical(0, h, top, bottom));
    c.strokeRoundRect(0, 0, w, h, r, std::max(2.0f, std::min(w, h) / 40), paper ? Rgba{150, 110, 60, 255} : Rgba{150, 170, 230, 255});
    if (contains(style, "alert")) {
        c.fillRoundRect(w * 0.03f, 8, w * 0.94f, 44, 10, Canvas::solid({150, 110, 60, 255}));
    } else if (contains(style, "tutorial")) {
        c.fillRoundRect(w * 0.05f, h * 0.05f, w * 0.9f, h * 0.14f, 8, Canvas::solid({150, 110, 60, 255}));
        text.drawCentered(c, caption, w / 2, h * 0.12f, static_cast<int>(w * 0.85f), static_cast<int>(h * 0.1f), kWhite);
        // Ruled lines suggest the page text.
        for (float y = h * 0.3f; y < h * 0.9f; y += h * 0.1f)
            c.line(w * 0.1f, y, w * 0.9f, y, 2, {190, 160, 120, 255});
    } else if (!caption.empty() && h >= 24) {
        text.drawCentered(c, caption, w / 2, std::min(h / 2, 20.0f), static_cast<int>(w * 0.8f), std::min(static_cast<int>(h * 0.3f), 22),
                          {200, 210, 240, 200});
    }
}

// Status panels under numbers the game draws right-aligned: a weapon row (level, hit points and
// attack at x 280 on rows 150, 113 and 50 from the bottom, each gain or loss just below its
// value) and a party slot's status (x 170 on rows 86, 53 and 19). The labels stand left of them.
struct StatLabels {
    const char* picture;
    int x;
    float rows[3];
};
constexpr StatLabels kStatLabels[] = {{"weapon_base", 174, {150, 113, 50}}, {"party_status", 16, {86, 53, 19}}};

const StatLabels* statLabelsOf(const std::string& name)
{
    for (const StatLabels& labels : kStatLabels)
        if (name.rfind(labels.picture, 0) == 0) return &labels;
    return nullptr;
}

void paintStatPanel(Canvas& c, TextPainter& text, const std::string& style, const StatLabels& labels)
{
    paintPanel(c, text, style, "");
    const bool paper = contains(style, "paper");
    const Rgba ink = paper ? Rgba{96, 64, 30, 255} : Rgba{200, 214, 245, 255};
    const float h = c.height();
    const char* const names[] = {"Lv", "HP", "攻撃"};
    for (int i = 0; i < 3; ++i) {
        Canvas drawn = text.render(names[i], 20, ink);
        c.draw(drawn, labels.x, static_cast<int>(h - labels.rows[i] - drawn.height() / 2.0f));
    }
}

// A quest map's area: a tile with its kind's emblem below the area name the map writes at its
// top: crossed swords for a battle, an open book for a story, a crowned sword for a boss.
void paintBlock(Canvas& c, const std::string& style)
{
    const float w = c.width(), h = c.height();
    const bool battle = contains(style, "battle"), boss = contains(style, "boss");
    const Rgba ground = boss ? Rgba{120, 50, 60, 255} : battle ? Rgba{70, 110, 70, 255} : Rgba{70, 90, 140, 255};
    c.fillRoundRect(0, 0, w, h, 16, Canvas::vertical(0, h, shade(ground, 1.3f), shade(ground, 0.7f)));
    c.strokeRoundRect(1, 1, w - 2, h - 2, 16, 3, {240, 230, 200, 255});
    const int size = static_cast<int>(std::min(w, h) * 0.6f);
    const int left = static_cast<int>(w / 2) - size / 2, top = static_cast<int>(h * 0.62f) - size / 2;
    if (battle || boss) {
        Canvas sword(size, size);
        paintWeaponPicture(sword, "wp_sword_emblem");
        Canvas mirrored(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) mirrored.blend(size - 1 - x, y, sword.at(x, y), 1);
        c.draw(sword, left, top);
        if (battle) c.draw(mirrored, left, top);
        if (boss) c.fillPolygon({w * 0.3f, h * 0.4f, w * 0.38f, h * 0.3f, w * 0.5f, h * 0.4f, w * 0.62f, h * 0.3f, w * 0.7f, h * 0.4f, w * 0.66f, h * 0.48f, w * 0.34f, h * 0.48f},
                                {250, 200, 60, 255});
    } else {
        Canvas book(size, size);
        paintWeaponPicture(book, "wp_book_emblem");
        c.draw(book, left, top);
    }
}

// A backdrop carries no text: the stage and the pages show it whole, under their own words.
void paintBackground(Canvas& c, const std::string& name)
{
    if (paintScene(c, name)) return;
    float w = c.width(), h = c.height();
    Rgba base = roleColor(name);
    c.fillRoundRect(0, 0, w, h, 0, Canvas::vertical(0, h, shade(base, 1.2f), shade(base, 0.25f)));
    uint32_t seed = nameHash(name);
    for (int i = 0; i < 14; ++i) {
        seed = seed * 1664525u + 1013904223u;
        float x = static_cast<float>(seed % 1000) / 1000.0f * w;
        seed = seed * 1664525u + 1013904223u;
        float y = static_cast<float>(seed % 1000) / 1000.0f * h;
        float radius = h * (0.05f + static_cast<float>(seed % 7) / 40.0f);
        c.fillCircle(x, y, radius, Canvas::solid({255, 255, 255, 22}));
    }
    c.fillRoundRect(0, h * 0.82f, w, h * 0.18f, 0, Canvas::solid({0, 0, 0, 60}));
}

// The near layer drawn over the left of a battle background: a rocky slope with a tree, the rest
// transparent, so the scrolling picture behind shows through.
void paintForegroundLeft(Canvas& c, const std::string& name)
{
    float w = c.width(), h = c.height();
    Rgba rock = shade(roleColor(name), 0.3f);
    rock.a = 255;
    // Canvas rows run downwards: the slope rises from the bottom edge.
    c.fillPolygon({0, h, w * 0.3f, h, w * 0.26f, h * 0.86f, w * 0.19f, h * 0.72f, w * 0.09f, h * 0.62f, 0, h * 0.6f}, rock);
    c.fillPolygon({0, h, w * 0.14f, h, w * 0.1f, h * 0.8f, 0, h * 0.74f}, shade(rock, 0.75f));
    c.line(w * 0.1f, h * 0.66f, w * 0.11f, h * 0.3f, w * 0.016f, {70, 45, 30, 255});
    c.fillCircle(w * 0.11f, h * 0.24f, h * 0.11f, Canvas::solid({40, 90, 50, 255}));
    c.fillCircle(w * 0.06f, h * 0.3f, h * 0.08f, Canvas::solid({35, 80, 45, 255}));
    c.fillCircle(w * 0.16f, h * 0.31f, h * 0.07f, Canvas::solid({45, 100, 55, 255}));
}

// A badge gets no glyph: the game draws its count over it.
void paintIcon(Canvas& c, TextPainter& text, const std::string& name, const std::string& style, const std::string& caption, bool glyph)
{
    float w = c.width(), h = c.height();
    float r = std::min(w, h) / 2 - 1;
    Rgba base = roleColor(name);
    // A mark that is earned or not yet: gold against grey.
    if (contains(style, ".on"))
        base = {236, 176, 40, 255};
    else if (contains(style, ".off"))
        base = {128, 128, 136, 255};
    if (contains(name, "star")) {
        std::vector<float> star;
        for (int i = 0; i < 10; ++i) {
            float angle = static_cast<float>(M_PI) * (i / 5.0f) - static_cast<float>(M_PI) / 2;
            float radius = (i % 2 ? 0.45f : 1.0f) * r;
            star.push_back(w / 2 + radius * std::cos(angle));
            star.push_back(h / 2 + radius * std::sin(angle));
        }
        c.fillPolygon(star, {255, 210, 60, 255});
        return;
    }
    if (contains(name, "ring"))
        base = contains(name, "rainbow") ? Rgba{200, 90, 220, 255} : Rgba{230, 180, 40, 255};
    c.fillCircle(w / 2, h / 2, r, Canvas::vertical(0, h, shade(base, 1.4f), shade(base, 0.7f)));
    c.strokeCircle(w / 2, h / 2, r - 1, std::max(1.5f, r / 10), shade(base, 0.45f));
    if (!glyph || caption.empty()) return;
    text.drawCentered(c, caption, w / 2, h / 2, static_cast<int>(r * 1.5f), static_cast<int>(r * 0.9f), kWhite, 1, shade(base, 0.35f));
}

void paintAttribute(Canvas& c, TextPainter& text, int bits)
{
    float w = c.width(), h = c.height();
    float r = std::min(w, h) / 2 - 1;
    std::vector<int> set;
    for (int bit : {1, 8, 2, 4}) // the order texts list attributes in
        if (bits & bit)
            set.push_back(bit);
    if (set.empty()) {
        c.fillCircle(w / 2, h / 2, r, Canvas::solid({130, 130, 130, 255}));
        return;
    }
    // One pie slice per attribute of the set.
    for (size_t i = 0; i < set.size(); ++i) {
        float a0 = static_cast<float>(2 * M_PI * i / set.size()), a1 = static_cast<float>(2 * M_PI * (i + 1) / set.size());
        std::vector<float> slice{w / 2, h / 2};
        for (int k = 0; k <= 12; ++k) {
            float a = a0 + (a1 - a0) * k / 12 - static_cast<float>(M_PI) / 2;
            slice.push_back(w / 2 + r * std::cos(a));
            slice.push_back(h / 2 + r * std::sin(a));
        }
        if (set.size() == 1)
            c.fillCircle(w / 2, h / 2, r, Canvas::solid(attributeColor(set[i])));
        else
            c.fillPolygon(slice, attributeColor(set[i]));
    }
    c.strokeCircle(w / 2, h / 2, r - 1, 2, {255, 255, 255, 220});
    std::string glyphs;
    for (int bit : set)
        glyphs += attributeGlyph(bit);
    text.drawCentered(c, glyphs, w / 2, h / 2, static_cast<int>(r * 1.7f), static_cast<int>(r * 0.9f), kWhite, 1, kInk);
}

void paintGauge(Canvas& c, const std::string& name, const std::string& style)
{
    float w = c.width(), h = c.height();
    bool max = contains(name, "max");
    if (contains(style, "base")) {
        c.fillRoundRect(0, 0, w, h, h / 2, Canvas::solid({20, 20, 30, 230}));
        c.strokeRoundRect(0, 0, w, h, h / 2, 2, {200, 200, 220, 255});
        return;
    }
    Rgba fill = contains(name, "hp") ? Rgba{80, 210, 90, 255} : contains(name, "boss") ? Rgba{230, 60, 60, 255} : Rgba{70, 170, 240, 255};
    if (max)
        fill = {255, 200, 50, 255};
    c.fillRoundRect(0, 0, w, h, h / 2, Canvas::solid({20, 20, 30, 220}));
    c.fillRoundRect(2, 2, w - 4, h - 4, (h - 4) / 2, Canvas::vertical(0, h, shade(fill, 1.3f), shade(fill, 0.7f)));
}

// A standing character for the story stage: the figure alone on a clear ground.
void paintStandingFigure(Canvas& c, const std::string& name)
{
    const float w = c.width(), h = c.height();
    const Rgba clothes = roleColor(name), skin{250, 224, 200, 255}, hair = shade(roleColor(name + "hair"), 0.6f);
    const float head = w * 0.2f, cx = w / 2, headY = h * 0.2f;
    c.line(cx - w * 0.12f, h * 0.62f, cx - w * 0.14f, h * 0.96f, w * 0.11f, shade(clothes, 0.5f));
    c.line(cx + w * 0.12f, h * 0.62f, cx + w * 0.14f, h * 0.96f, w * 0.11f, shade(clothes, 0.5f));
    c.fillRoundRect(cx - w * 0.24f, h * 0.33f, w * 0.48f, h * 0.34f, w * 0.1f, Canvas::vertical(h * 0.33f, h * 0.67f, shade(clothes, 1.2f), shade(clothes, 0.8f)));
    c.line(cx - w * 0.26f, h * 0.38f, cx - w * 0.34f, h * 0.6f, w * 0.09f, shade(clothes, 0.9f));
    c.line(cx + w * 0.26f, h * 0.38f, cx + w * 0.34f, h * 0.6f, w * 0.09f, shade(clothes, 0.9f));
    c.fillCircle(cx - w * 0.34f, h * 0.62f, w * 0.05f, Canvas::solid(skin));
    c.fillCircle(cx + w * 0.34f, h * 0.62f, w * 0.05f, Canvas::solid(skin));
    c.fillCircle(cx, headY, head, Canvas::solid(skin));
    c.fillRoundRect(cx - head * 1.05f, headY - head * 1.1f, head * 2.1f, head * 0.9f, head * 0.45f, Canvas::solid(hair));
    c.fillCircle(cx - head * 0.35f, headY + head * 0.1f, head * 0.1f, Canvas::solid(kInk));
    c.fillCircle(cx + head * 0.35f, headY + head * 0.1f, head * 0.1f, Canvas::solid(kInk));
    c.line(cx - head * 0.2f, headY + head * 0.5f, cx + head * 0.2f, headY + head * 0.5f, 2, {180, 90, 80, 255});
}

void paintThumbnail(Canvas& c, const std::string& name)
{
    float w = c.width(), h = c.height();
    if (h > w * 1.3f) return paintStandingFigure(c, name);
    Rgba base = roleColor(name);
    c.fillRoundRect(0, 0, w, h, w * 0.12f, Canvas::vertical(0, h, shade(base, 1.3f), shade(base, 0.6f)));
    c.fillCircle(w / 2, h * 0.42f, w * 0.22f, Canvas::solid({250, 224, 200, 255}));
    c.fillRoundRect(w * 0.25f, h * 0.66f, w * 0.5f, h * 0.34f, w * 0.12f, Canvas::solid(shade(base, 0.5f)));
    c.fillCircle(w * 0.42f, h * 0.4f, w * 0.03f, Canvas::solid(kInk));
    c.fillCircle(w * 0.58f, h * 0.4f, w * 0.03f, Canvas::solid(kInk));
    c.strokeRoundRect(0, 0, w, h, w * 0.12f, 3, {255, 255, 255, 220});
}

} // namespace

uint32_t nameHash(std::string_view text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The point exchange window: captions beside the places the game draws its numbers (owned
// points top right, points to exchange and keys in the middle) and above its buttons.
void paintPointWindow(Canvas& c, TextPainter& text)
{
    paintPanel(c, text, "panel.paper", "");
    const float h = c.height();
    const Rgba ink{60, 40, 20, 255};
    text.drawCentered(c, "ポイント交換", c.width() / 2, 30, 400, 34, ink);
    text.drawCentered(c, "所持ポイント", 560, h - 444, 200, 26, ink);
    text.drawCentered(c, "交換するポイント", 250, h - 350, 300, 26, ink);
    text.drawCentered(c, "もらえる鍵", 700, h - 350, 300, 26, ink);
    text.drawCentered(c, "→", 520, h - 298, 80, 40, ink);
}

Canvas paintPicture(TextPainter& text, const std::string& name, int width, int height, const std::string& style,
                    const std::string& caption)
{
    Canvas c(width, height);
    std::string_view kind(style);
    kind = kind.substr(0, kind.find('.'));
    if (paintLotteryPicture(c, text, kind, name, style, caption)) {
        // Drawn by the lottery's painter.
    } else if (paintSkillPicture(c, text, kind, name, caption)) {
        // Drawn by the skill and bout painter.
    } else if (paintBattlePicture(c, text, kind, style, caption)) {
        // Drawn by the battle screen's painter.
    } else if (kind == "blank") {
        // Fully transparent: used as an invisible picture and as the eraser fallback.
    } else if (kind == "button" || kind == "tab") {
        paintButton(c, text, name, style, caption);
    } else if (style == "bar.currency") {
        paintCurrencyBar(c);
    } else if (style == "panel.points") {
        paintPointWindow(c, text);
    } else if (style == "panel.clear") {
        // The quest map's clear rate: the game right-aligns the percentage at x 245.
        paintPanel(c, text, "panel", "");
        text.drawCentered(c, "クリア率", 90, height / 2.0f, 140, height - 12, kWhite);
        text.drawCentered(c, "%", 276, height / 2.0f, 30, height - 12, kWhite);
    } else if (style == "panel.organization") {
        // The organization plate: the game right-aligns the total at (246, 38) and the hit-point
        // share, attack share and skill points at x 85, 176 and 246 of the row at y 15.
        paintPanel(c, text, "panel", "");
        const float h = height;
        const Rgba label{200, 210, 240, 255};
        text.drawCentered(c, "編成力", 70, h - 38, 110, 22, kWhite);
        text.drawCentered(c, "HP", 18, h - 15, 26, 15, label);
        text.drawCentered(c, "攻撃", 106, h - 15, 30, 15, label);
        text.drawCentered(c, "SP", 212, h - 15, 26, 15, label);
    } else if (kind == "block") {
        paintBlock(c, style);
    } else if (kind == "panel" && statLabelsOf(name)) {
        paintStatPanel(c, text, style, *statLabelsOf(name));
    } else if (kind == "panel" || kind == "bar") {
        paintPanel(c, text, style, caption);
    } else if (kind == "page") {
        paintTutorialPage(c, text, caption);
    } else if (style == "bg.left") {
        paintForegroundLeft(c, name);
    } else if (kind == "bg") {
        paintBackground(c, name);
    } else if (kind == "title") {
        float w = width, h = height;
        c.fillRoundRect(0, h * 0.1f, w, h * 0.8f, h * 0.2f, Canvas::vertical(0, h, {255, 226, 120, 255}, {196, 130, 30, 255}));
        c.strokeRoundRect(0, h * 0.1f, w, h * 0.8f, h * 0.2f, 2, {120, 70, 20, 255});
        text.drawCentered(c, caption, w / 2, h / 2, static_cast<int>(w * 0.9f), static_cast<int>(h * 0.5f), kWhite, 1, {120, 70, 20, 255});
    } else if (kind == "icon" && contains(style, "attribute")) {
        paintAttribute(c, text, std::atoi(caption.c_str()));
    } else if (kind == "icon" || kind == "badge") {
        paintIcon(c, text, name, style, caption, kind == "icon");
    } else if (kind == "digit") {
        Rgba color = digitColor(style);
        text.drawCentered(c, caption, width / 2.0f, height / 2.0f, width, height - 2, color, 2, kInk);
    } else if (kind == "gauge") {
        paintGauge(c, name, style);
    } else if (kind == "thumb") {
        paintThumbnail(c, name);
    } else if (kind == "weapon") {
        paintWeaponPicture(c, name);
    } else if (kind == "blade") {
        paintWeaponAttachment(c, name, roleColor(name));
    } else if (kind == "banner" && style.find(".event.") != std::string::npos) {
        paintEventBanner(c, text, style, caption);
    } else if (kind == "banner") {
        float w = width, h = height;
        Rgba base = roleColor(name);
        c.fillRoundRect(0, 0, w, h, h * 0.15f, Canvas::vertical(0, h, shade(base, 1.4f), shade(base, 0.55f)));
        c.strokeRoundRect(0, 0, w, h, h * 0.15f, 4, {255, 230, 140, 255});
        if (contains(style, "plate"))
            // A boss plate: the list draws level, gauge and clock from x 190 on, so the name keeps left.
            text.drawCentered(c, caption, 95, h / 2, 170, static_cast<int>(h * 0.3f), kWhite, 2, shade(base, 0.35f));
        else
            text.drawCentered(c, caption, w / 2, h / 2, static_cast<int>(w * 0.85f), static_cast<int>(h * 0.4f), kWhite, 2, shade(base, 0.35f));
    } else if (kind == "field") {
        float w = width, h = height;
        c.fillRoundRect(0, 0, w, h, h * 0.25f, Canvas::solid({250, 250, 252, 255}));
        c.strokeRoundRect(0, 0, w, h, h * 0.25f, 2, {120, 130, 160, 255});
    } else if (kind == "ring") {
        // The download display: a dark disc, and over it the ring a radial progress timer reveals.
        float r = std::min(width, height) / 2.0f;
        if (contains(style, "over")) {
            c.strokeCircle(width / 2.0f, height / 2.0f, r * 0.8f, r * 0.22f, {90, 200, 255, 255});
        } else {
            c.fillCircle(width / 2.0f, height / 2.0f, r - 1, Canvas::solid({16, 20, 40, 200}));
            c.strokeCircle(width / 2.0f, height / 2.0f, r * 0.8f, r * 0.22f, {60, 70, 100, 255});
        }
    } else if (kind == "mark") {
        // Right/wrong marks: a bold glyph only, green or red.
        Rgba color = contains(style, "ok") ? Rgba{60, 200, 90, 255} : Rgba{230, 60, 60, 255};
        text.drawCentered(c, caption, width / 2.0f, height / 2.0f, width, height, color, 3, kWhite);
    } else if (kind == "spinner") {
        // Dots of rising strength around a circle: turning the sprite reads as a busy indicator.
        float r = std::min(width, height) / 2.0f;
        for (int i = 0; i < 8; ++i) {
            float a = static_cast<float>(2 * M_PI * i / 8);
            uint8_t alpha = static_cast<uint8_t>(60 + 195 * i / 7);
            c.fillCircle(width / 2.0f + r * 0.7f * std::cos(a), height / 2.0f + r * 0.7f * std::sin(a), r * 0.14f,
                         Canvas::solid({255, 255, 255, alpha}));
        }
    } else if (kind == "stamp") {
        float w = width, h = height;
        c.strokeRoundRect(2, 2, w - 4, h - 4, h * 0.2f, 4, {220, 50, 50, 255});
        text.drawCentered(c, caption, w / 2, h / 2, static_cast<int>(w * 0.85f), static_cast<int>(h * 0.5f), {220, 50, 50, 255});
    } else if (kind == "outline") {
        // A selection mark laid over a cell: a bright border, clear inside.
        c.strokeRoundRect(3, 3, width - 6.0f, height - 6.0f, 14, 6, {255, 200, 40, 255});
    } else if (kind == "check") {
        c.fillRoundRect(1, 1, width - 2.0f, height - 2.0f, 4, Canvas::solid({255, 255, 255, 255}));
        c.strokeRoundRect(1, 1, width - 2.0f, height - 2.0f, 4, 2, {146, 110, 30, 255});
    } else if (kind == "mask") {
        // Opaque grey levels: a mask transition reveals the picture from dark to light, from
        // the centre outwards ("mask") or from left to right ("mask.linear").
        bool linear = contains(style, "linear");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float d = linear ? (x + 0.5f) / width
                                 : std::hypot(x + 0.5f - width / 2.0f, y + 0.5f - height / 2.0f) / std::hypot(width / 2.0f, height / 2.0f);
                uint8_t v = static_cast<uint8_t>(std::clamp(d, 0.0f, 1.0f) * 255);
                c.blend(x, y, {v, v, v, 255}, 1.0f);
            }
    } else if (kind == "dot") {
        // Soft round particle: alpha falls off from the centre.
        float r = std::min(width, height) / 2.0f;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float d = std::hypot(x + 0.5f - width / 2.0f, y + 0.5f - height / 2.0f) / r;
                c.blend(x, y, kWhite, std::clamp(1.0f - d, 0.0f, 1.0f) * std::clamp(1.0f - d, 0.0f, 1.0f) * 1.5f);
            }
    } else {
        paintPanel(c, text, style, caption);
    }
    return c;
}

} // namespace content
