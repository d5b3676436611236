/*
 * Parses text font descriptors into shared fonts and lays strings out as one quad a glyph. Loading
 * goes through a process-wide cache keyed by full path, so labels that name the same file share
 * one read-only font. A label's relayout() turns text into placed glyphs in node space, and draw()
 * only maps those stored quads through the world transform. Placed glyphs point into the font's
 * glyph map, which stays alive because the label holds the font too.
 */
#include "engine/LabelBMFont.h"

#include "engine/FileUtils.h"
#include "engine/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>

namespace engine {

namespace {

std::map<std::string, std::shared_ptr<const BitmapFont>>& fontCache()
{
    static std::map<std::string, std::shared_ptr<const BitmapFont>> cache;
    return cache;
}

// key=value pairs of one descriptor line; values may be quoted.
std::map<std::string, std::string> fieldsOf(const std::string& line)
{
    std::map<std::string, std::string> out;
    // Starting at the first space steps over the tag. For "char id=65 x=10" the scan starts at 4,
    // reads id as 65 and goes on from 10. A line without a space gives no fields.
    size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = line.substr(i, eq - i);
        size_t v = eq + 1;
        std::string value;
        if (v < line.size() && line[v] == '"') {
            size_t close = line.find('"', v + 1);
            value = line.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
            // A quoted value may hold spaces. An unclosed quote takes the rest of the line and
            // ends the scan.
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            size_t end = line.find(' ', v);
            value = line.substr(v, end == std::string::npos ? std::string::npos : end - v);
            i = end;
        }
        out[key] = value;
    }
    return out;
}

// Positions and sizes; a value past every float (or not a number) counts as 0.
float number(const std::map<std::string, std::string>& fields, const char* key)
{
    auto it = fields.find(key);
    // A missing key, or text that does not start with a number, also gives 0.
    const float value = it == fields.end() ? 0 : std::strtof(it->second.c_str(), nullptr);
    return std::isfinite(value) ? value : 0;
}

// Ids, pages and kerning pairs: whole numbers in [low, high], else none (the line is skipped).
std::optional<int64_t> whole(const std::map<std::string, std::string>& fields, const char* key, int64_t low, int64_t high)
{
    const double value = number(fields, key);
    // The range is checked before the cast, because converting a double that does not fit is
    // undefined. A missing key arrives as 0 and passes when low is 0; a fraction is cut off, so
    // 65.9 gives 65.
    if (!(value >= double(low) && value <= double(high))) return std::nullopt;
    return static_cast<int64_t>(value);
}

// Reads one code point and moves i past it; i must be inside the text. The lead byte gives the
// length: E2 82 AC has n = 3 and starts with 2, then becomes 0x82 and finally 0x20AC. A sequence
// cut off by the end of the text leaves i beyond the size, so callers must loop on i < size().
uint32_t decodeUtf8(const std::string& text, size_t& i)
{
    auto c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    return cp;
}

} // namespace

BitmapFont::BitmapFont() = default;
BitmapFont::~BitmapFont() = default;

std::shared_ptr<const BitmapFont> BitmapFont::load(const std::string& fntFile)
{
    std::string path = FileUtils::shared().fullPathForFilename(fntFile);
    if (path.empty()) return nullptr;
    // Only fonts that passed all the checks are stored, so a failed load is tried again on the
    // next call.
    if (auto it = fontCache().find(path); it != fontCache().end()) return it->second;
    bool ok = false;
    std::string text = FileUtils::readFileAt(path, &ok);
    if (!ok) return nullptr;
    // Keeps the trailing slash: "fonts/a.fnt" gives "fonts/". Without a slash, npos + 1 wraps to 0
    // and the directory is empty.
    std::string directory = path.substr(0, path.rfind('/') + 1);

    auto font = std::make_shared<BitmapFont>();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a CRLF file, which would otherwise stick to the
        // last value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tag = line.substr(0, line.find(' '));
        auto f = fieldsOf(line);
        if (tag == "common") {
            font->lineHeight = number(f, "lineHeight");
            font->base = number(f, "base");
        } else if (tag == "page") {
            // Page names come from the descriptor: only files beside it are read.
            const std::string& file = f["file"];
            if (!FileUtils::isConfinedRelativePath(file)) return nullptr;
            Texture* page = TextureCache::shared().addImage(directory + file);
            if (!page) return nullptr;
            const auto pageId = whole(f, "id", 0, 64);
            if (!pageId) return nullptr;
            const size_t id = size_t(*pageId);
            // Pages may come in any order. Ids that were jumped over leave null slots, which the
            // check after the loop catches.
            if (font->pages.size() <= id) font->pages.resize(id + 1);
            font->pages[id] = page;
        } else if (tag == "char") {
            Glyph g;
            g.rect = Rect(number(f, "x"), number(f, "y"), number(f, "width"), number(f, "height"));
            g.xOffset = number(f, "xoffset");
            g.yOffset = number(f, "yoffset");
            g.xAdvance = number(f, "xadvance");
            const auto id = whole(f, "id", 0, UINT32_MAX);
            const auto page = whole(f, "page", 0, 64);
            if (!id || !page) continue;
            g.page = int(*page);
            font->glyphs[uint32_t(*id)] = g;
        } else if (tag == "kerning") {
            const auto first = whole(f, "first", 0, UINT32_MAX), second = whole(f, "second", 0, UINT32_MAX);
            if (!first || !second) continue;
            // The pair is packed with the first id in the upper 32 bits and the second in the
            // lower; relayout() must build its key the same way.
            font->kerning[uint64_t(*first) << 32 | uint64_t(*second)] = number(f, "amount");
        }
    }
    // With page ids 0 and 2 only, slot 1 is null and the font is refused. draw() relies on this:
    // it uses page pointers without a null check.
    if (font->pages.empty() || font->lineHeight <= 0) return nullptr;
    for (const auto& page : font->pages)
        if (!page) return nullptr;
    fontCache()[path] = font;
    return font;
}

// Existing labels keep their own reference to the font and go on working; the next load parses the
// file again.
void BitmapFont::purgeCache() { fontCache().clear(); }

LabelBMFont::LabelBMFont() { setAnchorPoint({0.5f, 0.5f}); }

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, TextHAlignment alignment)
{
    auto font = BitmapFont::load(fntFile);
    if (!font) return nullptr;
    auto* label = makeAutoreleased<LabelBMFont>();
    label->font_ = font;
    label->text_ = text;
    label->alignment_ = alignment;
    // Must come after font_ is set, since the layout reads through it.
    label->relayout();
    return label;
}

void LabelBMFont::setString(const std::string& text)
{
    if (text == text_) return;
    text_ = text;
    relayout();
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    alignment_ = alignment;
    relayout();
}

// Works in two passes. The first places glyphs from x = 0 on each line and measures the lines; the
// second aligns and flips them, which needs the widest line and the line count.
void LabelBMFont::relayout()
{
    placed_.clear();
    std::vector<std::vector<Placed>> lines(1);
    std::vector<float> widths(1, 0);
    float pen = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < text_.size();) {
        uint32_t cp = decodeUtf8(text_, i);
        if (cp == '\n') {
            lines.emplace_back();
            widths.push_back(0);
            pen = 0;
            previous = 0;
            continue;
        }
        auto it = font_->glyphs.find(cp);
        // A skipped glyph changes neither pen nor previous, so its neighbours are kerned as if
        // they were adjacent.
        if (it == font_->glyphs.end()) continue;
        const BitmapFont::Glyph& g = it->second;
        if (auto k = font_->kerning.find((uint64_t(previous) << 32) | cp); k != font_->kerning.end()) pen += k->second;
        // y measured down from the line's top for now; flipped below once the line count is known.
        lines.back().push_back({Rect(pen + g.xOffset, g.yOffset, g.rect.size.width, g.rect.size.height), &g});
        pen += g.xAdvance;
        // Keeps the furthest pen position, as a negative kerning or advance can move the pen back.
        widths.back() = std::max(widths.back(), pen);
        previous = cp;
    }
    float width = *std::max_element(widths.begin(), widths.end());
    float height = float(lines.size()) * font_->lineHeight;
    for (size_t l = 0; l < lines.size(); ++l) {
        // With a widest line of 100, a line of 60 shifts by 20 when centred and by 40 when
        // right-aligned.
        float shift = alignment_ == TextHAlignment::Center ? (width - widths[l]) / 2
                    : alignment_ == TextHAlignment::Right  ? width - widths[l]
                                                           : 0;
        float top = height - float(l) * font_->lineHeight;
        for (Placed p : lines[l]) {
            p.quad.origin.x += shift;
            // Node y grows upwards. With two lines of height 20, the second line's top is 20; a
            // glyph 10 high with y offset 3 gets its bottom at 20 - 3 - 10 = 7.
            p.quad.origin.y = top - p.quad.origin.y - p.quad.size.height;
            placed_.push_back(p);
        }
    }
    setContentSize({width, text_.empty() ? 0 : height});
}

void LabelBMFont::draw(Renderer& renderer, const Transform& world)
{
    Color3B c = color();
    uint8_t a = displayedOpacity();
    for (const Placed& p : placed_) {
        // A glyph naming a page past the list uses page 0, which exists because load() refuses a
        // font without pages.
        const Texture* page = font_->pages[size_t(p.glyph->page) < font_->pages.size() ? p.glyph->page : 0].get();
        float tw = float(page->pixelWidth()), th = float(page->pixelHeight());
        if (tw <= 0 || th <= 0) continue;
        const Rect& r = p.glyph->rect;
        float u1 = r.minX() / tw, u2 = r.maxX() / tw, v1 = r.minY() / th, v2 = r.maxY() / th;
        auto vertex = [&](float x, float y, float u, float v) {
            Vec2 w = world.apply({x, y});
            return Vertex{w.x, w.y, 0, c.r, c.g, c.b, a, u, v};
        };
        // Corners go bottom left, bottom right, top left, top right. The page's y runs down, so
        // the bottom corners take the larger v.
        Quad q{vertex(p.quad.minX(), p.quad.minY(), u1, v2), vertex(p.quad.maxX(), p.quad.minY(), u2, v2),
               vertex(p.quad.minX(), p.quad.maxY(), u1, v1), vertex(p.quad.maxX(), p.quad.maxY(), u2, v1)};
        DrawState state;
        state.texture = page;
        renderer.drawQuad(q, state);
    }
}

} // namespace engine
