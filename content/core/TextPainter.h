#pragma once

#include "content/core/Canvas.h"

#include <map>
#include <mutex>
#include <string>

typedef struct _TTF_Font TTF_Font;

namespace content {

// Captions and glyphs through SDL_ttf. TTF needs no window; one instance serialises its calls
// because FreeType faces must not be shared between threads.
class TextPainter {
public:
    explicit TextPainter(std::string fontPath);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Renders `text` at `pixelSize` into a tight canvas of its own (white text tinted `color`).
    Canvas render(const std::string& text, int pixelSize, Rgba color, int outline = 0, Rgba outlineColor = {});

    // Draws text centred on (cx, cy), shrunk until it fits maxWidth × maxHeight.
    void drawCentered(Canvas& target, const std::string& text, float cx, float cy, int maxWidth, int maxHeight, Rgba color,
                      int outline = 0, Rgba outlineColor = {});

    struct GlyphMetrics {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    };
    bool glyph(uint16_t codepoint, int pixelSize, GlyphMetrics& metrics, Canvas& picture);
    int ascent(int pixelSize);
    int lineSkip(int pixelSize);

    const std::string& fontPath() const { return fontPath_; }

private:
    TTF_Font* font(int pixelSize, int outline);
    Canvas renderLocked(const std::string& text, int pixelSize, Rgba color, int outline);

    std::string fontPath_;
    std::map<std::pair<int, int>, TTF_Font*> fonts_;
    std::mutex mutex_;
};

} // namespace content
