/*
 * Paints pictures for skills, bout rewards, bout backdrops and effects out of simple shapes, and
 * reads the table that gives character images their skill names. One entry point picks a painter
 * by kind and draws on a canvas the caller supplies; the other makes its own square canvas for an
 * effect. Both share small symbol helpers that take a centre and a radius, so a symbol scales with
 * the picture. Y grows downward throughout, and later shapes cover earlier ones, so the order of
 * the drawing calls decides what is visible.
 */
#include "content/core/SkillPictures.h"

#include "content/core/ContentError.h"
#include "content/core/FramePainter.h"

#include <rapidjson/document.h>

#include <cmath>
#include <vector>

namespace content {

namespace {

constexpr Rgba kWhite{255, 255, 255, 255};

// Takes three separate bytes of the name's hash and maps each from 0..255 to 70..220, so no
// channel is very dark or full. For a byte of 128 the integer division gives 75 and the channel is
// 145. Nothing but the hash decides the colour.
Rgba hue(const std::string& name)
{
    const uint32_t h = nameHash(name);
    auto channel = [&](int shift) { return static_cast<uint8_t>(70 + ((h >> shift) & 0xff) * 150 / 255); };
    return {channel(0), channel(8), channel(16), 255};
}

// The outline has ten corners 36 degrees apart, starting at -90 degrees so that the first tip
// points up. Even corners lie at the full radius and odd ones at 0.45 of it.
void star(Canvas& c, float cx, float cy, float r, Rgba color)
{
    std::vector<float> points;
    for (int i = 0; i < 10; ++i) {
        const float angle = static_cast<float>(M_PI) * (i / 5.0f) - static_cast<float>(M_PI) / 2;
        const float radius = (i % 2 ? 0.45f : 1.0f) * r;
        points.push_back(cx + radius * std::cos(angle));
        points.push_back(cy + radius * std::sin(angle));
    }
    // fillPolygon takes convex shapes: the star is its five points over its inner pentagon.
    for (int i = 0; i < 10; i += 2) {
        // Each tip is drawn as a four-cornered piece with its two inner neighbours and the centre.
        // For tip 0 these are corners 9 and 1; adding 9 instead of subtracting 1 keeps the index
        // from going negative. Corner k has its x at 2k and its y at 2k + 1.
        const int prev = (i + 9) % 10, next = (i + 1) % 10;
        c.fillPolygon({points[2 * prev], points[2 * prev + 1], points[2 * i], points[2 * i + 1], points[2 * next],
                       points[2 * next + 1], cx, cy},
                      color);
    }
}

// Two circles form the lobes and a triangle the point. The circles' centres are r apart with radii
// of 0.55r, so they overlap slightly and leave no gap in the middle.
void heart(Canvas& c, float cx, float cy, float r, Rgba color)
{
    c.fillCircle(cx - r * 0.5f, cy - r * 0.2f, r * 0.55f, Canvas::solid(color));
    c.fillCircle(cx + r * 0.5f, cy - r * 0.2f, r * 0.55f, Canvas::solid(color));
    c.fillPolygon({cx - r * 1.02f, cy - r * 0.05f, cx + r * 1.02f, cy - r * 0.05f, cx, cy + r}, color);
}

void sword(Canvas& c, float cx, float cy, float r, Rgba blade, Rgba hilt)
{
    // Point up and to the right, grip down and to the left.
    const float d = r * 0.7f;
    // The tip lies d right and d up, which is about 0.99r from the centre, so the blade stays
    // within the radius apart from its thickness. The crossguard is centred at 0.45d left and
    // down, just where blade and grip meet, and is drawn over the blade.
    c.line(cx - d * 0.45f, cy + d * 0.45f, cx + d, cy - d, r * 0.22f, blade);
    c.line(cx - d * 0.75f, cy + d * 0.15f, cx - d * 0.15f, cy + d * 0.75f, r * 0.14f, hilt);
    c.line(cx - d * 0.45f, cy + d * 0.45f, cx - d, cy + d, r * 0.16f, hilt);
}

// An arrow along the vertical: up when `up`, else down.
void arrow(Canvas& c, float cx, float cy, float r, bool up, Rgba color)
{
    // The sign mirrors the head. The shaft needs its own choice of top edge, because a rectangle
    // is given by its upper left corner: it covers -0.05r to 0.85r when pointing up and -0.85r to
    // 0.05r when pointing down.
    const float dir = up ? -1.0f : 1.0f;
    c.fillPolygon({cx - r * 0.75f, cy + dir * r * 0.05f, cx, cy + dir * r, cx + r * 0.75f, cy + dir * r * 0.05f}, color);
    c.fillRoundRect(cx - r * 0.3f, up ? cy - r * 0.05f : cy - r * 0.85f, r * 0.6f, r * 0.9f, r * 0.08f, Canvas::solid(color));
}

// The same six-cornered outline is filled twice, at full size in the rim colour and at 0.78 in the
// face colour. The uncovered border is the rim, so the order of the two fills matters.
void shield(Canvas& c, float cx, float cy, float r, Rgba rim, Rgba face)
{
    auto outline = [&](float s) {
        return std::vector<float>{cx - r * s, cy - r * 0.8f * s, cx, cy - r * s, cx + r * s, cy - r * 0.8f * s,
                                  cx + r * 0.85f * s, cy + r * 0.3f * s, cx, cy + r * s, cx - r * 0.85f * s, cy + r * 0.3f * s};
    };
    c.fillPolygon(outline(1.0f), rim);
    c.fillPolygon(outline(0.78f), face);
    c.line(cx, cy - r * 0.6f, cx, cy + r * 0.6f, r * 0.12f, rim);
}

// Both bars are 2r long and 0.6r wide. They overlap in the middle, so a translucent colour would
// be painted twice there; the caller here passes an opaque one.
void cross(Canvas& c, float cx, float cy, float r, Rgba color)
{
    c.fillRoundRect(cx - r * 0.3f, cy - r, r * 0.6f, 2 * r, r * 0.12f, Canvas::solid(color));
    c.fillRoundRect(cx - r, cy - r * 0.3f, 2 * r, r * 0.6f, r * 0.12f, Canvas::solid(color));
}

// A banner slanted like a blow: the skill's name over speed lines, beside the user's bust.
void paintCutIn(Canvas& c, TextPainter& text, const std::string& name, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    const Rgba base = hue(name);
    // The top edge is shifted right against the bottom one by this much, which gives the banner
    // its lean. A darker parallelogram lies under one inset by 6, leaving a border.
    const float slant = h * 0.35f;
    c.fillPolygon({slant, 0, w, 0, w - slant, h, 0, h}, shade(base, 0.45f));
    c.fillPolygon({slant + 6, 6, w - 6, 6, w - slant - 6, h - 6, 6, h - 6}, base);
    for (int i = 0; i < 9; ++i) {
        const float y = h * (0.14f + 0.09f * i);
        // (i * 5) % 7 runs 0, 5, 3, 1, 6, 4, 2, 0, 5, so the lines start unevenly between 0.30 and
        // 0.72 of the width, yet identically in each picture.
        const float x0 = w * (0.30f + 0.07f * ((i * 5) % 7));
        // The banner's right edge moves left by slant * y / h at height y. The line is cut 20
        // short of it, so it does not run past the slanted side.
        c.line(x0, y, std::min(w - slant * (y / h) - 20, x0 + w * 0.35f), y, 3, {255, 255, 255, 110});
    }
    // The user's bust: the figure's own colour on the left.
    const float bx = w * 0.16f, by = h * 0.52f;
    // Shoulders come first, then the face over them, the hair over the forehead and the eyes last.
    // The shoulders reach to 1.03 of the height, so their rounded lower edge falls below the
    // picture.
    c.fillRoundRect(bx - h * 0.28f, by + h * 0.06f, h * 0.56f, h * 0.45f, h * 0.2f, Canvas::solid(shade(base, 0.7f)));
    c.fillCircle(bx, by - h * 0.1f, h * 0.2f, Canvas::solid({250, 224, 200, 255}));
    c.fillRoundRect(bx - h * 0.2f, by - h * 0.32f, h * 0.4f, h * 0.13f, h * 0.06f, Canvas::solid(shade(base, 1.5f)));
    c.fillCircle(bx - h * 0.07f, by - h * 0.08f, h * 0.025f, Canvas::solid({30, 30, 50, 255}));
    c.fillCircle(bx + h * 0.07f, by - h * 0.08f, h * 0.025f, Canvas::solid({30, 30, 50, 255}));
    text.drawCentered(c, caption, w * 0.6f, h / 2, static_cast<int>(w * 0.55f), static_cast<int>(h * 0.42f), kWhite, 4,
                      shade(base, 0.3f));
}

// The reward of a won bout: its symbol and what it gives.
void paintReward(Canvas& c, TextPainter& text, const std::string& name, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    // The name picks the symbol: "_1" gives a sword on red, "_2" a heart on green, anything else a
    // star on blue. "_1" is tested first, so a name holding both gets the sword.
    const bool attack = name.find("_1") != std::string::npos, heal = name.find("_2") != std::string::npos;
    const Rgba base = attack ? Rgba{214, 72, 52, 255} : heal ? Rgba{62, 170, 96, 255} : Rgba{70, 110, 210, 255};
    c.fillRoundRect(2, 2, w - 4, h - 4, h * 0.25f, Canvas::vertical(0, h, shade(base, 1.35f), shade(base, 0.6f)));
    c.strokeRoundRect(2, 2, w - 4, h - 4, h * 0.25f, 4, {255, 230, 140, 255});
    // The symbol sits in the square of side h at the left, and the caption is centred in the rest.
    // For 400 by 100 the caption's centre is 250 and its width 284, leaving 8 free on each side.
    // The picture therefore has to be wider than h + 16.
    const float r = h * 0.32f, cx = h * 0.5f, cy = h / 2;
    c.fillCircle(cx, cy, r * 1.25f, Canvas::solid({255, 255, 255, 230}));
    if (attack)
        sword(c, cx, cy, r, {150, 160, 180, 255}, {120, 70, 30, 255});
    else if (heal)
        heart(c, cx, cy + r * 0.05f, r * 0.85f, {226, 54, 84, 255});
    else
        star(c, cx, cy, r, {250, 196, 40, 255});
    text.drawCentered(c, caption, (h + w) / 2, h / 2, static_cast<int>(w - h - 16), static_cast<int>(h * 0.45f), kWhite, 3,
                      shade(base, 0.35f));
}

// A half of the bout's backdrop: the left answer's side silver, the right one's gold, as their
// percentages are drawn; rays from the middle where the two halves meet.
void paintBoutSide(Canvas& c, const std::string& name)
{
    const float w = c.width(), h = c.height();
    // A name without "left" is painted as the right half.
    const bool left = name.find("left") != std::string::npos;
    const Rgba light = left ? Rgba{226, 232, 242, 255} : Rgba{255, 226, 130, 255};
    const Rgba dark = left ? Rgba{96, 108, 132, 255} : Rgba{168, 110, 24, 255};
    c.fillRoundRect(0, 0, w, h, 18, Canvas::vertical(0, h, light, dark));
    // The rays start on the edge shared with the other half: the right edge of the left picture,
    // the left edge of the right one.
    const float cx = left ? w : 0, cy = h / 2;
    // Nine rays spread 0.28 radians apart around the inward direction, up to 1.12 to either side.
    // The angle starts from pi for the left half, so its rays run left. The frame is stroked
    // afterwards and covers their ends.
    for (int i = -4; i <= 4; ++i) {
        const float a = static_cast<float>(M_PI) * (left ? 1.0f : 0.0f) + i * 0.28f;
        c.line(cx, cy, cx + std::cos(a) * w * 1.2f, cy + std::sin(a) * w * 1.2f, 22, {255, 255, 255, 46});
    }
    c.strokeRoundRect(3, 3, w - 6, h - 6, 16, 6, shade(dark, 0.7f));
}

} // namespace

std::map<std::string, std::string> parseCutIns(const std::string& json, const std::set<std::string>& characterImages)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    // The order of the tests matters: HasMember may be asked only of an object, and the member is
    // read only once it is known to exist.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("cutins") || !doc["cutins"].IsObject())
        throw ContentError("cutins.json: an object with \"cutins\", character imageName to skill name");
    std::map<std::string, std::string> out;
    for (auto& m : doc["cutins"].GetObject()) {
        const std::string image = m.name.GetString();
        // A key that matches no character image throws, so a misspelt name is reported instead of
        // being ignored.
        if (!characterImages.count(image))
            throw ContentError("cutins.json: \"" + image + "\" is no character's imageName");
        if (!m.value.IsString() || m.value.GetStringLength() == 0)
            throw ContentError("cutins.json: \"" + image + "\" needs the skill name its picture shows");
        // If the JSON repeats a key, the last value is kept.
        out[image] = m.value.GetString();
    }
    return out;
}

// Matches the kind exactly and returns false, with the canvas untouched, for one it does not know.
// The "boutside" kind uses neither `text` nor the caption.
bool paintSkillPicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& name, const std::string& caption)
{
    if (kind == "cutin")
        paintCutIn(c, text, name, caption);
    else if (kind == "reward")
        paintReward(c, text, name, caption);
    else if (kind == "boutside")
        paintBoutSide(c, name);
    else
        return false;
    return true;
}

std::optional<Canvas> paintEffectSymbol(const std::string& effectName, int size)
{
    // Effects are drawn additively: bright colours on transparency.
    Canvas c(size, size);
    // `m` is the centre on both axes. The base radius of 0.36 of the size leaves room around the
    // symbols for the ring at 0.46 that some effects have.
    const float m = size / 2.0f, r = size * 0.36f;
    if (effectName == "EF_cure") {
        c.strokeCircle(m, m, size * 0.46f, size * 0.04f, {120, 255, 150, 200});
        cross(c, m, m, r * 0.8f, {90, 240, 120, 255});
        // The small stars stand at 45, 135, 225 and 315 degrees, in the gaps between the arms of
        // the cross.
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(M_PI) * (0.25f + 0.5f * i);
            star(c, m + std::cos(a) * r * 1.05f, m + std::sin(a) * r * 1.05f, size * 0.06f, {230, 255, 200, 255});
        }
    } else if (effectName == "EF_power_up") {
        c.strokeCircle(m, m, size * 0.46f, size * 0.04f, {255, 170, 80, 200});
        arrow(c, m, m, r, true, {255, 90, 50, 255});
    } else if (effectName == "EF_energy_tame") {
        // Three chevrons are stacked from the bottom up, centred on 0.7r below the middle, 0.1r
        // below it and 0.5r above it. Green rises through 140, 180 and 220, so they turn from
        // orange toward yellow and the value still fits its byte.
        for (int i = 0; i < 3; ++i) {
            const float y = m + r * (0.7f - 0.6f * i);
            const Rgba color{255, static_cast<uint8_t>(140 + 40 * i), 40, 255};
            c.line(m - r * 0.8f, y + r * 0.4f, m, y - r * 0.2f, size * 0.07f, color);
            c.line(m, y - r * 0.2f, m + r * 0.8f, y + r * 0.4f, size * 0.07f, color);
        }
    } else if (effectName == "EF_guard") {
        shield(c, m, m, r * 1.1f, {110, 170, 255, 255}, {40, 90, 200, 255});
    } else if (effectName == "EF_power_down") {
        // The arrow is smaller and raised, so its tip ends 0.7r below the centre.
        arrow(c, m, m - r * 0.15f, r * 0.85f, false, {190, 90, 255, 255});
        // The step of 2 visits only -1 and 1, placing one drop on each side of the arrow. Each is
        // a triangle with its point up, closed below by a circle.
        for (int i = -1; i <= 1; i += 2) {
            const float x = m + i * r * 0.85f;
            c.fillPolygon({x, m - r * 0.2f, x - r * 0.18f, m + r * 0.25f, x + r * 0.18f, m + r * 0.25f}, {170, 255, 110, 255});
            c.fillCircle(x, m + r * 0.3f, r * 0.19f, Canvas::solid({170, 255, 110, 255}));
        }
    } else {
        // An unknown effect name gives no canvas at all, so the caller can tell it from an empty
        // picture.
        return std::nullopt;
    }
    return c;
}

} // namespace content
