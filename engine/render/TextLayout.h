#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct TextLine {
    std::string text;
    int width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    int lineHeight = 0;
    int width = 0;   // widest line
    int height = 0;  // lines × line height
};

// Splits at "\n" and, when `maxWidth` > 0, wraps so that no line is wider: between any two
// characters (Japanese has no spaces), at the last space of the line when the character
// that overflows is Latin. Japanese line-breaking rules hold: no line starts with closing
// punctuation, a small kana or the long-vowel mark, and none ends with an opening bracket (the
// characters before move down with it). Widths come from the font itself, so they equal what
// is drawn.
TextLayout layoutText(TTF_Font* font, std::string_view text, int maxWidth);

// The characters the line-breaking rules keep off the start / the end of a line.
bool mayNotStartLine(char32_t c);
bool mayNotEndLine(char32_t c);

// Width in pixels of one run of text.
int measureText(TTF_Font* font, std::string_view text);

// Byte length of the UTF-8 sequence starting with `lead` (1 for stray bytes).
size_t utf8Length(unsigned char lead);
// Where the character before byte `at` starts, reading from `from` (a character start);
// `from` when `at` is not past it.
size_t previousBoundary(std::string_view text, size_t at, size_t from = 0);

} // namespace engine
