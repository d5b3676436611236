/*
 * Renders the printable ASCII characters into one PNG page and writes the text description that
 * locates each of them. Glyphs are rendered first, then placed in rows, and the page is created
 * last because its height depends on the placement. The picture and the char lines come from the
 * same placed list, so they agree.
 */
#include "content/core/BitmapFont.h"

#include "content/core/ImageCodec.h"
#include "content/core/TextPainter.h"

#include <algorithm>

namespace content {

BitmapFontFiles buildBitmapFont(TextPainter& text, const std::string& face, const std::string& pageFile, int pixelSize)
{
    struct Glyph {
        int id;
        TextPainter::GlyphMetrics m;
        Canvas picture;
        int x = 0, y = 0;
    };
    std::vector<Glyph> glyphs;
    for (int id = 32; id < 127; ++id) {
        Glyph g{id, {}, {}};
        // Characters without a glyph are left out of the page and of the count alike.
        if (text.glyph(static_cast<uint16_t>(id), pixelSize, g.m, g.picture))
            glyphs.push_back(std::move(g));
    }
    const int pageWidth = 256;
    int x = 1, y = 1, row = 0;
    for (Glyph& g : glyphs) {
        // A glyph must fit with its one-pixel gap: at x = 240 one 15 wide still fits in 256, one
        // 16 wide opens a new row below the tallest glyph of this one.
        if (x + g.picture.width() + 1 > pageWidth) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        g.x = x;
        g.y = y;
        x += g.picture.width() + 1;
        row = std::max(row, g.picture.height());
    }
    int pageHeight = 64;
    // Doubling keeps the height a power of two: y = 100 with row = 30 needs 131 and gets 256.
    while (pageHeight < y + row + 1)
        pageHeight *= 2;
    Canvas page(pageWidth, pageHeight);
    for (const Glyph& g : glyphs)
        page.draw(g.picture, g.x, g.y);

    int lineHeight = text.lineSkip(pixelSize);
    int base = text.ascent(pixelSize);
    BitmapFontFiles out;
    out.fnt = "info face=\"" + face + "\" size=" + std::to_string(pixelSize) +
              " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    out.fnt += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(base) + " scaleW=" + std::to_string(pageWidth) +
               " scaleH=" + std::to_string(pageHeight) + " pages=1 packed=0\n";
    out.fnt += "page id=0 file=\"" + pageFile + "\"\n";
    out.fnt += "chars count=" + std::to_string(glyphs.size()) + "\n";
    for (const Glyph& g : glyphs) {
        // Rendered glyph pictures span the whole line height, so their top is the line top.
        out.fnt += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
                   " width=" + std::to_string(g.picture.width()) + " height=" + std::to_string(g.picture.height()) +
                   " xoffset=0 yoffset=0 xadvance=" + std::to_string(g.m.advance) + " page=0 chnl=15\n";
    }
    out.pagePng = encodePng(page);
    return out;
}

} // namespace content
