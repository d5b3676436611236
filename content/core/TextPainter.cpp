/*
 * Turns text and single glyphs into Canvas pictures with SDL_ttf. Text is rasterised in white and
 * only its alpha is kept; fromSurface then puts the wanted colour in. Opened fonts are cached in
 * fonts_, and the public calls that reach the cache hold mutex_ while font() and renderLocked()
 * run, since those two take no lock themselves. drawCentered touches no font directly: it calls
 * render, which locks, so it must not hold the mutex itself.
 */
#include "content/core/TextPainter.h"

#include "content/core/ContentError.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace content {

namespace {

// Takes over `surface` and frees it even when the conversion fails, so callers must not use it
// afterwards.
Canvas fromSurface(SDL_Surface* surface, Rgba color)
{
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(surface);
    if (!rgba)
        throw ContentError(std::string("text surface conversion failed: ") + SDL_GetError());
    Canvas out(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are stepped by pitch because SDL may pad them beyond w * 4 bytes.
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            uint8_t* p = &out.pixels()[(static_cast<size_t>(y) * out.width() + x) * 4];
            p[0] = color.r;
            p[1] = color.g;
            p[2] = color.b;
            // The glyph's coverage is scaled by the colour's alpha: coverage 128 with alpha 128
            // gives 128 * 128 / 255 = 64.
            p[3] = static_cast<uint8_t>(row[x * 4 + 3] * color.a / 255);
        }
    }
    SDL_FreeSurface(rgba);
    return out;
}

} // namespace

TextPainter::TextPainter(std::string fontPath) : fontPath_(std::move(fontPath))
{
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw ContentError(std::string("TTF_Init failed: ") + TTF_GetError());
    // Opening one size now makes a bad font path fail here instead of at the first caption.
    font(16, 0);
}

TextPainter::~TextPainter()
{
    for (auto& [key, f] : fonts_)
        TTF_CloseFont(f);
}

// The outline width is a setting of the opened font, so it is part of the key; sharing one font
// between widths would change pictures already relying on the other width.
TTF_Font* TextPainter::font(int pixelSize, int outline)
{
    auto key = std::make_pair(pixelSize, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f)
        throw ContentError("cannot open the caption font " + fontPath_ + ": " + TTF_GetError());
    TTF_SetFontOutline(f, outline);
    fonts_[key] = f;
    return f;
}

Canvas TextPainter::renderLocked(const std::string& text, int pixelSize, Rgba color, int outline)
{
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font(pixelSize, outline), text.c_str(), white);
    // A failed rendering gives a one-pixel canvas, not an exception.
    if (!s)
        return Canvas(1, 1);
    return fromSurface(s, color);
}

Canvas TextPainter::render(const std::string& text, int pixelSize, Rgba color, int outline, Rgba outlineColor)
{
    std::lock_guard lock(mutex_);
    if (text.empty())
        return Canvas(1, 1);
    Canvas inner = renderLocked(text, pixelSize, color, 0);
    if (outline <= 0)
        return inner;
    Canvas outer = renderLocked(text, pixelSize, outlineColor, outline);
    // The outlined picture is larger by `outline` pixels on each side, so the plain text is
    // shifted by that much to sit in its middle.
    outer.draw(inner, outline, outline);
    return outer;
}

void TextPainter::drawCentered(Canvas& target, const std::string& text, float cx, float cy, int maxWidth, int maxHeight,
                               Rgba color, int outline, Rgba outlineColor)
{
    if (text.empty() || maxWidth <= 2 || maxHeight <= 2)
        return;
    int size = std::clamp(maxHeight, 6, 64);
    Canvas picture;
    for (;;) {
        picture = render(text, size, color, outline, outlineColor);
        // Some excess height is allowed: at maxHeight 40 and size 40, a picture up to 40 + 13 = 53
        // high passes. Size 6 is drawn even if it still does not fit.
        if ((picture.width() <= maxWidth && picture.height() <= maxHeight + size / 3) || size <= 6)
            break;
        // Integer division makes the size fall on every round (40, 36, 32, 28), so the loop ends.
        size = std::max(6, size * 9 / 10);
    }
    target.draw(picture, static_cast<int>(cx - picture.width() / 2.0f), static_cast<int>(cy - picture.height() / 2.0f));
}

bool TextPainter::glyph(uint16_t codepoint, int pixelSize, GlyphMetrics& metrics, Canvas& picture)
{
    std::lock_guard lock(mutex_);
    TTF_Font* f = font(pixelSize, 0);
    // The metrics are filled before the picture is made, so a false result can still leave them
    // changed.
    if (TTF_GlyphMetrics(f, codepoint, &metrics.minX, &metrics.maxX, &metrics.minY, &metrics.maxY, &metrics.advance) != 0)
        return false;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph_Blended(f, codepoint, white);
    if (!s)
        return false;
    picture = fromSurface(s, {255, 255, 255, 255});
    return true;
}

int TextPainter::ascent(int pixelSize)
{
    std::lock_guard lock(mutex_);
    return TTF_FontAscent(font(pixelSize, 0));
}

int TextPainter::lineSkip(int pixelSize)
{
    std::lock_guard lock(mutex_);
    return TTF_FontLineSkip(font(pixelSize, 0));
}

} // namespace content
