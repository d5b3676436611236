/*
 * Lays out text with a shared font and turns it into a sprite texture. Changes to text, font or
 * box measure again at once through relayout(), which also marks the pixels stale; the next draw()
 * then calls rasterize() before the sprite is drawn. Alignment, and the colour of an outlined
 * label, only mark the pixels, since they do not alter the measured size.
 */
#include "engine/Label.h"

#include "engine/FontCache.h"
#include "engine/render/GL.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Draws a text surface over the image (non-premultiplied "over").
void blendOver(Image& image, SDL_Surface* surface, int dx, int dy)
{
    if (!surface) return;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return;
    SDL_LockSurface(rgba);
    auto* src = static_cast<const uint8_t*>(rgba->pixels);
    auto& dst = image.pixels();
    for (int y = 0; y < rgba->h; ++y) {
        int ty = dy + y;
        // Rows and columns outside the image are skipped, so text larger than its box is clipped.
        if (ty < 0 || ty >= image.height()) continue;
        for (int x = 0; x < rgba->w; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= image.width()) continue;
            const uint8_t* s = src + size_t(y) * size_t(rgba->pitch) + size_t(x) * 4;
            uint8_t* d = &dst[(size_t(ty) * size_t(image.width()) + size_t(tx)) * 4];
            float sa = s[3] / 255.0f;
            // Skipping clear pixels also keeps oa above zero for the division below.
            if (sa <= 0) continue;
            float da = d[3] / 255.0f;
            float oa = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c) {
                // Colours are weighted by alpha and divided by the combined alpha. On an empty
                // pixel da is 0 and oa equals sa, so the source colour arrives unchanged and only
                // the alpha records its coverage.
                float v = (s[c] * sa + d[c] * da * (1 - sa)) / oa;
                d[c] = uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
            d[3] = uint8_t(std::lround(oa * 255));
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

// The font's style for the time of one layout or drawing: fonts are shared by every label.
class FontStyle {
public:
    // For a label that is not bold font_ stays null, and neither constructor nor destructor
    // touches the font.
    FontStyle(TTF_Font* font, bool bold) : font_(bold ? font : nullptr)
    {
        if (font_) TTF_SetFontStyle(font_, TTF_STYLE_BOLD);
    }
    ~FontStyle()
    {
        if (font_) TTF_SetFontStyle(font_, TTF_STYLE_NORMAL);
    }
    FontStyle(const FontStyle&) = delete;
    FontStyle& operator=(const FontStyle&) = delete;

private:
    TTF_Font* font_;
};

} // namespace

Label::Label() = default;

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = makeAutoreleased<Label>();
    label->text_ = text;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    return label->relayout() ? label : nullptr;
}

bool Label::relayout()
{
    // Set before the font is looked up, so that after a failure the next draw removes the old
    // texture.
    pixelsDirty_ = true;
    TTF_Font* font = FontCache::shared().font(fontName_, int(std::lround(fontSize_)));
    if (!font) {
        layout_ = {};
        return false;
    }
    // The outline takes room on both sides: a box 100 wide with an outline of 2 wraps at 96. At
    // least 1 is kept because 0 stands for a label without a box width.
    int wrap = dimensions_.width > 0 ? std::max(1, int(dimensions_.width) - 2 * outlineWidth_) : 0;
    {
        // The style must be set while measuring, as bold glyphs can be wider; the block ends it
        // right after the layout.
        FontStyle style(font, bold_);
        layout_ = layoutText(font, text_, wrap);
    }
    Size size(dimensions_.width > 0 ? dimensions_.width : float(layout_.width + 2 * outlineWidth_),
              dimensions_.height > 0 ? dimensions_.height : float(layout_.height + 2 * outlineWidth_));
    // Without this an empty label with an outline of 3 would still measure 6, the outline's share
    // alone.
    if (layout_.lines.empty() && dimensions_.height <= 0) size.height = 0;
    if (layout_.width == 0 && dimensions_.width <= 0) size.width = 0;
    setContentSize(size);
    updateQuad();
    return true;
}

void Label::setString(const std::string& text)
{
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontName(const std::string& name)
{
    fontName_ = name;
    relayout();
}

void Label::setFontSize(float size)
{
    fontSize_ = size;
    relayout();
}

void Label::setDimensions(const Size& dimensions)
{
    dimensions_ = dimensions;
    relayout();
}

void Label::setBold(bool bold)
{
    if (bold == bold_) return;
    bold_ = bold;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment)
{
    hAlignment_ = alignment;
    pixelsDirty_ = true;
}

void Label::setVerticalAlignment(TextVAlignment alignment)
{
    vAlignment_ = alignment;
    pixelsDirty_ = true;
}

void Label::enableOutline(const Color3B& color, int width)
{
    outlineColor_ = color;
    outlineWidth_ = std::max(0, width);
    // A new outline width changes both the wrapping width and the measured size.
    relayout();
}

void Label::setColor(const Color3B& color)
{
    // Compared before the node takes the new colour. Without an outline the texture is white and
    // tinted when drawn, so it can be kept.
    if (outlineWidth_ > 0 && !(color == this->color())) pixelsDirty_ = true;
    Node::setColor(color);
}

void Label::rasterize()
{
    // Cleared first, so a label that has nothing to draw does not try again on each frame.
    pixelsDirty_ = false;
    Size size = contentSize();
    int w = int(std::ceil(size.width)), h = int(std::ceil(size.height));
    TTF_Font* font = FontCache::shared().font(fontName_, int(std::lround(fontSize_)));
    // Nothing to show: the texture is dropped, but the content size is kept.
    if (!font || w <= 0 || h <= 0 || layout_.lines.empty()) {
        setTexture(nullptr);
        setTextureRect(Rect(), false, size);
        return;
    }
    Image image(w, h);
    FontStyle style(font, bold_);
    int o = outlineWidth_;
    // Top alignment leaves room for the outline above the first line. Centring needs no such
    // allowance: text 20 high in a box of 40 starts at 10.
    int top = o;
    if (vAlignment_ == TextVAlignment::Center) top = (h - layout_.height) / 2;
    else if (vAlignment_ == TextVAlignment::Bottom) top = h - layout_.height - o;
    Color3B fill = o > 0 ? color() : Color3B::white();
    SDL_Color fillColor{fill.r, fill.g, fill.b, 255};
    SDL_Color edgeColor{outlineColor_.r, outlineColor_.g, outlineColor_.b, 255};
    for (size_t i = 0; i < layout_.lines.size(); ++i) {
        const TextLine& line = layout_.lines[i];
        // An empty line draws nothing but still counts in i, so the lines below keep their
        // distance.
        if (line.text.empty()) continue;
        int x = o;
        if (hAlignment_ == TextHAlignment::Center) x = (w - line.width) / 2;
        else if (hAlignment_ == TextHAlignment::Right) x = w - line.width - o;
        int y = top + int(i) * layout_.lineHeight;
        if (o > 0) {
            // The edge is drawn first and the glyphs over it. The outline is set back to 0 at
            // once, because the glyphs and other labels use the same font.
            TTF_SetFontOutline(font, o);
            SDL_Surface* edge = TTF_RenderUTF8_Blended(font, line.text.c_str(), edgeColor);
            TTF_SetFontOutline(font, 0);
            // The outlined surface is larger by o on each side, so it starts o further up and left
            // to sit around the glyphs.
            blendOver(image, edge, x - o, y - o);
            SDL_FreeSurface(edge);
        }
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, line.text.c_str(), fillColor);
        blendOver(image, glyphs, x, y);
        SDL_FreeSurface(glyphs);
    }
    Texture* texture = Texture::createWithImage(&image);
    setTexture(texture);
    // The texture has whole pixels, rounded up, while the sprite keeps the exact size: a width of
    // 50.5 gets 51 pixels.
    setTextureRect(Rect(0, 0, float(w), float(h)), false, size);
}

void Label::draw(Renderer& renderer, const Transform& world)
{
    if (pixelsDirty_) rasterize();
    Sprite::draw(renderer, world);
}

} // namespace engine
