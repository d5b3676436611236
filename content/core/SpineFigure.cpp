/*
 * Draws a figure and writes it as Spine data: an atlas text, a PNG page and a skeleton JSON.
 * buildFigure paints each part on its own canvas, packs the canvases into one texture, and then
 * writes bones, slots, skins, events and animations in that order. Names hold the result together:
 * slots refer to bones, skins to atlas regions, and animations to bones, slots and events, so a
 * rename has to be made everywhere. Effects and accessories skip the shared rig and use a single
 * "fx" part. figureAnimations lists the animation names for a spec without drawing it.
 */
#include "content/core/SpineFigure.h"

#include "content/core/AtlasPacker.h"
#include "content/core/FigureAnimations.h"
#include "content/core/FramePainter.h"
#include "content/core/ImageCodec.h"
#include "content/core/SkillPictures.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace content {

namespace {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// One picture of the rig. Its name serves as slot, attachment and default region name. The offset
// places the centre of the picture: the torso, 180 high and centred at 85, reaches from 5 below
// its bone to 175 above it.
struct Part {
    const char* name;
    const char* bone;
    float x, y;          // attachment offset from its bone
    int width, height;
};

// The position is relative to the parent, and a parent must stand before its children, as Spine
// resolves it while reading. The weapon bone ends up at height 150 + 150 - 130 = 170, through hip,
// torso and right arm.
struct Bone {
    const char* name;
    const char* parent;
    float x, y;
};

// The rig shared by every humanoid figure; y points up from the feet, 420 units tall.
const Bone kBones[] = {
    {"root", nullptr, 0, 0},    {"hip", "root", 0, 150},    {"torso", "hip", 0, 0},     {"head", "torso", 0, 170},
    {"armL", "torso", -62, 150}, {"armR", "torso", 62, 150}, {"weapon", "armR", 0, -130}, {"legL", "hip", -26, 0},
    {"legR", "hip", 26, 0},
};

// Draw order: far limbs first, the weapon over the near arm.
const Part kParts[] = {
    {"legL", "legL", 0, -70, 50, 150},   {"legR", "legR", 0, -70, 50, 150}, {"armL", "armL", 0, -62, 44, 140},
    {"torso", "torso", 0, 85, 130, 180}, {"head", "head", 0, 62, 140, 140}, {"armR", "armR", 0, -62, 44, 140},
    {"weapon", "weapon", 90, 0, 220, 56},
};

// Gives the RRGGBBAA form that Spine reads: {255, 128, 0, 255} becomes "ff8000ff".
std::string hexColor(Rgba c)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t v : {c.r, c.g, c.b, c.a}) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// Paints one part at its final pixel size. Here y runs down from the top, the reverse of the rig.
// Positions mostly follow the width and height, but rims are in fixed pixels, so they do not get
// thicker on a larger figure. A name that no branch matches is painted as a limb.
Canvas paintPart(const std::string& part, int w, int h, Rgba body, Rgba accent, bool enemy)
{
    Canvas c(w, h);
    float fw = w, fh = h;
    Rgba skin = enemy ? shade(body, 0.8f) : Rgba{250, 224, 200, 255};
    Rgba outline = shade(body, 0.4f);
    if (part == "head") {
        // The rim is a larger shape painted first and mostly covered by the fill, so the order
        // must stay. With a head 140 wide the radii are 67 and 63, which leaves a rim of 4 pixels.
        c.fillCircle(fw / 2, fh / 2, fw / 2 - 3, Canvas::solid(outline));
        c.fillCircle(fw / 2, fh / 2, fw / 2 - 7, Canvas::vertical(0, fh, shade(skin, 1.1f), skin));
        if (!enemy) // hair cap
            c.fillRoundRect(8, 4, fw - 16, fh * 0.32f, fh * 0.16f, Canvas::solid(accent));
        else { // horns
            c.fillPolygon({fw * 0.2f, fh * 0.25f, fw * 0.1f, 0, fw * 0.35f, fh * 0.15f}, accent);
            c.fillPolygon({fw * 0.8f, fh * 0.25f, fw * 0.9f, 0, fw * 0.65f, fh * 0.15f}, accent);
        }
        Rgba eye = enemy ? Rgba{230, 30, 30, 255} : Rgba{30, 30, 50, 255};
        c.fillCircle(fw * 0.36f, fh * 0.55f, fw * 0.06f, Canvas::solid(eye));
        c.fillCircle(fw * 0.64f, fh * 0.55f, fw * 0.06f, Canvas::solid(eye));
        c.line(fw * 0.42f, fh * 0.74f, fw * 0.58f, fh * 0.74f, 4, outline);
    } else if (part == "torso") {
        c.fillRoundRect(2, 2, fw - 4, fh - 4, fw * 0.25f, Canvas::solid(outline));
        c.fillRoundRect(6, 6, fw - 12, fh - 12, fw * 0.22f, Canvas::vertical(0, fh, shade(body, 1.3f), shade(body, 0.8f)));
        c.fillRoundRect(fw * 0.42f, 10, fw * 0.16f, fh - 20, 6, Canvas::solid(accent));
    } else if (part == "weapon") {
        // Placeholder blade; the battle replaces this texture with the equipped weapon's picture.
        c.line(fh * 0.6f, fh / 2, fw - 10, fh / 2, fh * 0.4f, {210, 220, 235, 255});
        c.fillRoundRect(fh * 0.45f, 4, 12, fh - 8, 4, Canvas::solid(accent));
        c.line(4, fh / 2, fh * 0.5f, fh / 2, fh * 0.3f, {110, 70, 40, 255});
    } else if (part == "charm") {
        c.fillPolygon({fw / 2, fh * 0.1f, fw * 0.9f, fh / 2, fw / 2, fh * 0.9f, fw * 0.1f, fh / 2}, accent);
        c.fillCircle(fw / 2, fh / 2, fw * 0.18f, Canvas::solid(body));
    } else if (part == "ring") {
        c.strokeCircle(fw / 2, fh / 2, fw / 2 - 12, 14, accent);
        c.fillCircle(fw / 2, fh / 2, fw / 4, Canvas::solid({255, 255, 255, 140}));
    } else { // limbs
        c.fillRoundRect(2, 2, fw - 4, fh - 4, fw / 2 - 2, Canvas::solid(outline));
        c.fillRoundRect(6, 6, fw - 12, fh - 12, fw / 2 - 6, Canvas::vertical(0, fh, shade(body, 1.1f), shade(body, 0.75f)));
        // rfind with position 0 tests for a prefix: legs end in a foot of the accent colour, arms
        // in a hand of the skin colour. The circle sits at the lower end; for a leg of 50 by 150
        // its centre is (25, 125).
        c.fillCircle(fw / 2, fh - fw / 2, fw / 2 - 6, Canvas::solid(part.rfind("leg", 0) == 0 ? shade(accent, 0.6f) : skin));
    }
    return c;
}

// Rotation keys carry "angle"; translation and scale keys carry "x" and "y".
void timeline(JsonWriter& w, const char* name, const std::vector<MotionKey>& keys, float size)
{
    // A rotation key uses only k.a, the others use k.a and k.b as x and y. At size 2.5 a move by
    // 10 is written as 25, while angles and scale factors stay as they are.
    bool angle = std::string_view(name) == "rotate";
    float factor = std::string_view(name) == "translate" ? size : 1.0f; // moves grow with the figure
    w.Key(name);
    w.StartArray();
    for (auto& k : keys) {
        w.StartObject();
        w.Key("time");
        w.Double(k.time);
        w.Key(angle ? "angle" : "x");
        w.Double(angle ? k.a : k.a * factor);
        if (!angle) {
            w.Key("y");
            w.Double(k.b * factor);
        }
        w.EndObject();
    }
    w.EndArray();
}

// Writes only the value, so the caller must have written the animation's key. The slots and events
// blocks are left out when empty; the bones block is always there.
void writeAnimation(JsonWriter& w, const Animation& a, float size)
{
    w.StartObject();
    if (!a.color.empty()) {
        w.Key("slots");
        w.StartObject();
        for (auto& [slot, keys] : a.color) {
            w.Key(slot.c_str());
            w.StartObject();
            w.Key("color");
            w.StartArray();
            for (auto& [time, c] : keys) {
                w.StartObject();
                w.Key("time");
                w.Double(time);
                w.Key("color");
                w.String(hexColor(c).c_str());
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndObject();
    }
    // The animation stores its keys by channel and then bone, but the JSON wants them by bone and
    // then channel. This map collects each bone once, so a bone that both turns and moves gets one
    // object with two timelines. The numbers in it have no meaning.
    std::map<std::string, int> bones;
    for (auto* m : {&a.rotate, &a.translate, &a.scale})
        for (auto& [bone, keys] : *m)
            bones[bone] = 1;
    w.Key("bones");
    w.StartObject();
    for (auto& [bone, unused] : bones) {
        w.Key(bone.c_str());
        w.StartObject();
        for (auto [name, keys] : {std::pair{"rotate", &a.rotate}, std::pair{"translate", &a.translate}, std::pair{"scale", &a.scale}})
            if (auto it = keys->find(bone); it != keys->end())
                timeline(w, name, it->second, size);
        w.EndObject();
    }
    w.EndObject();
    if (!a.events.empty()) {
        w.Key("events");
        w.StartArray();
        for (auto& [time, name] : a.events) {
            w.StartObject();
            w.Key("time");
            w.Double(time);
            w.Key("name");
            w.String(name.c_str());
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
}

// The slot name is written twice on purpose: the outer key is the slot, the inner one the
// attachment that the slot asks for. Keeping the inner key equal in all skins lets a skin change
// swap the picture.
void writeRegionAttachment(JsonWriter& w, const std::string& slot, const std::string& region, const Part& p, float size)
{
    w.Key(slot.c_str());
    w.StartObject();
    w.Key(slot.c_str());
    w.StartObject();
    // Spine takes the attachment key as the region name when "name" is absent, so it is needed
    // only where they differ, as with slot "torso" and region "torso_red".
    if (region != slot) {
        w.Key("name");
        w.String(region.c_str());
    }
    w.Key("x");
    w.Double(p.x * size);
    w.Key("y");
    w.Double(p.y * size);
    w.Key("width");
    // Cuts off fractions just as the scaled helper in buildFigure does, so the attachment and the
    // painted picture agree in size.
    w.Int(static_cast<int>(p.width * size));
    w.Key("height");
    w.Int(static_cast<int>(p.height * size));
    w.EndObject();
    w.EndObject();
}

// Writes the atlas format of Spine, which is read by position, so the order of the lines matters.
// Equal "size" and "orig" with a zero offset tell the reader that no border was trimmed.
std::string atlasText(const std::string& page, const PackedAtlas& atlas)
{
    std::string s = "\n" + page + "\nsize: " + std::to_string(atlas.texture.width()) + "," + std::to_string(atlas.texture.height()) +
                    "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    std::vector<const PackedFrame*> sorted;
    for (auto& f : atlas.frames)
        sorted.push_back(&f);
    // Sorting pointers leaves the packed frames untouched and makes the order of entries depend on
    // names, not on the packing.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
    for (const PackedFrame* f : sorted) {
        std::string w = std::to_string(f->width), h = std::to_string(f->height);
        s += f->name + "\n  rotate: false\n  xy: " + std::to_string(f->x) + ", " + std::to_string(f->y) + "\n  size: " + w + ", " + h +
             "\n  orig: " + w + ", " + h + "\n  offset: 0, 0\n  index: -1\n";
    }
    return s;
}

} // namespace

std::vector<std::string> figureAnimations(const FigureSpec& spec)
{
    std::vector<std::string> names;
    // The same choice is made in buildFigure. Change both together, or the list no longer matches
    // the skeleton.
    auto animations = spec.kind == FigureKind::Effect      ? effectAnimations()
                      : spec.kind == FigureKind::Accessory ? accessoryAnimations()
                                                           : humanoidAnimations(spec);
    for (auto& [name, a] : animations)
        names.push_back(name);
    return names;
}

// Two factors shape the figure. size scales pixels and coordinates alike, while bulk widens an
// enemy's torso and spreads its bones sideways without making it taller. An enemy's arms sit at
// 77.5 instead of 62 from the middle, and a Home figure is 420 * 2.5 = 1050 units high.
FigureFiles buildFigure(const FigureSpec& spec)
{
    // Effects and accessories are one picture on one bone.
    bool effect = spec.kind == FigureKind::Effect || spec.kind == FigureKind::Accessory;
    bool enemy = spec.kind == FigureKind::Enemy;
    float bulk = enemy ? 1.25f : 1.0f;
    // The home page shows its figure large; drawing it large keeps its pictures sharp.
    float size = spec.kind == FigureKind::Home ? 2.5f : 1.0f;
    auto scaled = [size](int v) { return static_cast<int>(v * size); };

    // Regions: every part in the default look, then one tinted torso/head per extra skin.
    std::vector<std::pair<std::string, Canvas>> regions;
    if (effect) {
        // Not every effect has a symbol; one without it gets the ring. An accessory is always
        // painted as the charm. The 200 by 200 size must match the attachment and the skeleton box
        // written below.
        std::optional<Canvas> symbol = spec.kind == FigureKind::Effect ? paintEffectSymbol(spec.name, 200) : std::nullopt;
        regions.push_back({"fx", symbol ? std::move(*symbol)
                                        : paintPart(spec.kind == FigureKind::Accessory ? "charm" : "ring", 200, 200, spec.body, spec.accent, false)});
    } else {
        // The widened torso is cut to whole pixels before scaling: 130 * 1.25 = 162.5 becomes 162.
        // writeSkin does the same, which keeps picture and attachment equal.
        for (const Part& p : kParts)
            regions.push_back({p.name, paintPart(p.name, scaled(static_cast<int>(p.width * (std::string(p.name) == "torso" ? bulk : 1.0f))),
                                                 scaled(p.height), spec.body, spec.accent, enemy)});
        for (const std::string& skin : spec.skins) {
            // The tint inverts red and swaps green and blue: a body of (200, 80, 40) gives (55,
            // 40, 80).
            Rgba tint{static_cast<uint8_t>(255 - spec.body.r), spec.body.b, spec.body.g, 255};
            regions.push_back({"torso_" + skin, paintPart("torso", scaled(130), scaled(180), tint, spec.accent, enemy)});
        }
    }
    // The references point into regions, so they are taken only once it is complete. Adding a
    // region after this could move the canvases and leave the pointers dangling.
    std::vector<std::pair<std::string, const Canvas*>> refs;
    for (auto& [name, canvas] : regions)
        refs.push_back({name, &canvas});
    PackedAtlas atlas = packAtlas(refs, 512);

    FigureFiles files;
    // The atlas names its page after the figure, so the PNG has to be stored under that name for a
    // loader to find it.
    files.atlasText = atlasText(spec.name + ".png", atlas);
    files.pagePng = encodePng(atlas.texture);

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.SetIndent(' ', 1);
    w.StartObject();
    w.Key("skeleton");
    w.StartObject();
    w.Key("hash");
    // The hash depends on the name alone; it stays the same when the pictures or animations
    // change.
    w.String(std::to_string(nameHash(spec.name)).c_str());
    w.Key("spine");
    w.String("3.8.99");
    w.Key("x");
    // The box starts at its lower left corner. An effect is centred on the origin, from -100 to
    // 100, while a humanoid stands on y = 0 and reaches from -120 to 120 at size 1.
    w.Int(effect ? -100 : scaled(-120));
    w.Key("y");
    w.Int(effect ? -100 : 0);
    w.Key("width");
    w.Int(effect ? 200 : scaled(240));
    w.Key("height");
    w.Int(effect ? 200 : scaled(420));
    w.Key("images");
    w.String("./");
    w.Key("audio");
    w.String("");
    w.EndObject();

    w.Key("bones");
    w.StartArray();
    // Only "root" and "fx" exist here, so the animations of effects and accessories can move no
    // other bone.
    if (effect) {
        w.StartObject();
        w.Key("name");
        w.String("root");
        w.EndObject();
        w.StartObject();
        w.Key("name");
        w.String("fx");
        w.Key("parent");
        w.String("root");
        w.EndObject();
    } else {
        for (const Bone& b : kBones) {
            w.StartObject();
            w.Key("name");
            w.String(b.name);
            // The root has no parent and is written without a position, which Spine reads as 0, 0.
            if (b.parent) {
                w.Key("parent");
                w.String(b.parent);
                w.Key("x");
                w.Double(b.x * bulk * size);
                w.Key("y");
                w.Double(b.y * size);
            }
            w.EndObject();
        }
    }
    w.EndArray();

    w.Key("slots");
    w.StartArray();
    if (effect) {
        w.StartObject();
        w.Key("name");
        w.String("fx");
        w.Key("bone");
        w.String("fx");
        w.Key("attachment");
        w.String("fx");
        // Additive blending adds the picture's light to what lies behind it, so dark areas fade
        // out. Accessories keep normal blending.
        if (spec.kind == FigureKind::Effect) {
            w.Key("blend");
            w.String("additive");
        }
        w.EndObject();
    } else {
        for (const Part& p : kParts) {
            w.StartObject();
            w.Key("name");
            w.String(p.name);
            w.Key("bone");
            w.String(p.bone);
            w.Key("attachment");
            w.String(p.name);
            w.EndObject();
        }
    }
    w.EndArray();

    w.Key("skins");
    w.StartArray();
    // Each skin lists every part, so it is complete by itself; only the region behind the torso
    // differs.
    auto writeSkin = [&](const std::string& skinName, const std::string& torsoRegion) {
        w.StartObject();
        w.Key("name");
        w.String(skinName.c_str());
        w.Key("attachments");
        w.StartObject();
        if (effect) {
            writeRegionAttachment(w, "fx", "fx", {"fx", "fx", 0, 0, 200, 200}, 1.0f);
        } else {
            for (const Part& p : kParts) {
                // Works on a copy, because kParts is shared by all figures and must keep its
                // normal width.
                Part sized = p;
                if (std::string(p.name) == "torso")
                    sized.width = static_cast<int>(p.width * bulk);
                writeRegionAttachment(w, p.name, std::string(p.name) == "torso" ? torsoRegion : p.name, sized, size);
            }
        }
        w.EndObject();
        w.EndObject();
    };
    writeSkin("default", "torso");
    if (!effect) {
        // "normal" is the skin the game selects by default; it shows the setup look.
        writeSkin("normal", "torso");
        // The region name must be built exactly as where the tinted torsos were painted, or the
        // skin points to a picture the atlas lacks.
        for (const std::string& skin : spec.skins)
            writeSkin(skin, "torso_" + skin);
    }
    w.EndArray();

    auto animations = spec.kind == FigureKind::Effect      ? effectAnimations()
                      : spec.kind == FigureKind::Accessory ? accessoryAnimations()
                                                           : humanoidAnimations(spec);
    bool hasEvents = false;
    for (auto& [name, a] : animations)
        hasEvents = hasEvents || !a.events.empty();
    // Spine looks up a fired event by name in this block. Only "hit" is declared, so an animation
    // that fires another event needs its name added here.
    if (hasEvents) {
        w.Key("events");
        w.StartObject();
        w.Key("hit");
        w.StartObject();
        w.EndObject();
        w.EndObject();
    }
    w.Key("animations");
    w.StartObject();
    for (auto& [name, a] : animations) {
        w.Key(name.c_str());
        // Passes the same size as the bones use, so moves keep their proportion to the figure.
        writeAnimation(w, a, size);
    }
    w.EndObject();
    w.EndObject();
    files.skeletonJson = std::string(buffer.GetString(), buffer.GetSize()) + "\n";
    return files;
}

} // namespace content
