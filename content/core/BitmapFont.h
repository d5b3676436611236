#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

class TextPainter;

struct BitmapFontFiles {
    std::string fnt;              // the text .fnt description
    std::vector<uint8_t> pagePng; // its single page
};

// Printable ASCII drawn with the caption font: the bitmap-font labels show only ids and passwords.
BitmapFontFiles buildBitmapFont(TextPainter& text, const std::string& face, const std::string& pageFile, int pixelSize);

} // namespace content
