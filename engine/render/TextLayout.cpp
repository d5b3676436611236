#include "engine/render/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>

namespace engine {

size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

size_t previousBoundary(std::string_view text, size_t at, size_t from)
{
    size_t last = from;
    for (size_t i = from; i < text.size() && i < at; i += utf8Length(static_cast<unsigned char>(text[i]))) last = i;
    return last;
}

int measureText(TTF_Font* font, std::string_view text)
{
    if (!font || text.empty()) return 0;
    int w = 0, h = 0;
    std::string copy(text);
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0;
    return w;
}

namespace {

bool isLatin(std::string_view text, size_t at)
{
    auto c = static_cast<unsigned char>(text[at]);
    // Latin and other alphabets of the first code blocks; everything from CJK symbols on
    // breaks anywhere.
    return c < 0xE2;
}

// The code point of the UTF-8 sequence at `at` (0 for a broken one).
char32_t codePointAt(std::string_view text, size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    size_t length = utf8Length(lead);
    if (length == 1 || at + length > text.size()) return lead < 0x80 ? lead : 0;
    char32_t c = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

} // namespace

bool mayNotStartLine(char32_t c)
{
    // Closing brackets, punctuation, the long-vowel mark, iteration marks and small kana.
    static constexpr std::u32string_view kClosing =
        U")]}）］｝〕〉》」』】〙〗〟’”｠»"
        U"、。，．,.・：；:;？！?!‼⁇⁈⁉ｰー～〜…‥"
        U"ゝゞヽヾ々〻"
        U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿｧｨｩｪｫｯｬｭｮ"
        U"%％";
    return kClosing.find(c) != std::u32string_view::npos;
}

bool mayNotEndLine(char32_t c)
{
    static constexpr std::u32string_view kOpening = U"([{（［｛〔〈《「『【〘〖〝‘“｟«";
    return kOpening.find(c) != std::u32string_view::npos;
}

namespace {

bool isWordCharacter(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Moves a break at `end` back so that the next line does not start with closing punctuation,
// this one does not end with an opening bracket and no Latin word is cut; `start` is where the line begins. When
// the whole line would move, the break stays (a run of punctuation wider than a line).
size_t kinsokuBreak(std::string_view paragraph, size_t start, size_t end)
{
    size_t at = end;
    while (at > start) {
        const size_t previous = previousBoundary(paragraph, at, start);
        const char32_t next = at < paragraph.size() ? codePointAt(paragraph, at) : 0, last = codePointAt(paragraph, previous);
        const bool badStart = mayNotStartLine(next);
        const bool badEnd = mayNotEndLine(last);
        // A Latin word or number ("ID", "2024") inside Japanese text moves down whole.
        const bool insideWord = isWordCharacter(last) && isWordCharacter(next);
        if (!badStart && !badEnd && !insideWord) return at;
        at = previous;
    }
    return end;
}

void wrapParagraph(TTF_Font* font, std::string_view paragraph, int maxWidth, std::vector<TextLine>& out)
{
    size_t start = 0;
    while (start < paragraph.size()) {
        size_t end = start;
        size_t lastSpace = std::string_view::npos;
        int width = 0;
        while (end < paragraph.size()) {
            size_t next = std::min(paragraph.size(), end + utf8Length(static_cast<unsigned char>(paragraph[end])));
            int candidate = measureText(font, paragraph.substr(start, next - start));
            if (candidate > maxWidth && end > start) break;
            if (paragraph[end] == ' ') lastSpace = end;
            width = candidate;
            end = next;
        }
        if (end >= paragraph.size()) {
            out.push_back({std::string(paragraph.substr(start)), width});
            return;
        }
        if (lastSpace != std::string_view::npos && lastSpace > start && isLatin(paragraph, end)) {
            std::string_view line = paragraph.substr(start, lastSpace - start);
            out.push_back({std::string(line), measureText(font, line)});
            start = lastSpace + 1;
        } else {
            const size_t at = kinsokuBreak(paragraph, start, end);
            if (at != end) {
                end = at;
                width = measureText(font, paragraph.substr(start, end - start));
            }
            out.push_back({std::string(paragraph.substr(start, end - start)), width});
            start = end;
            // A space that caused the break would start the next line.
            if (start < paragraph.size() && paragraph[start] == ' ') ++start;
        }
    }
}

} // namespace

TextLayout layoutText(TTF_Font* font, std::string_view text, int maxWidth)
{
    TextLayout layout;
    if (!font) return layout;
    layout.lineHeight = TTF_FontLineSkip(font);
    if (text.empty()) return layout;
    size_t begin = 0;
    while (true) {
        size_t newline = text.find('\n', begin);
        std::string_view paragraph = text.substr(begin, newline == std::string_view::npos ? text.npos : newline - begin);
        if (maxWidth > 0 && !paragraph.empty()) {
            wrapParagraph(font, paragraph, maxWidth, layout.lines);
        } else {
            layout.lines.push_back({std::string(paragraph), measureText(font, paragraph)});
        }
        if (newline == std::string_view::npos) break;
        begin = newline + 1;
    }
    for (const auto& line : layout.lines) layout.width = std::max(layout.width, line.width);
    layout.height = int(layout.lines.size()) * layout.lineHeight;
    return layout;
}

} // namespace engine
