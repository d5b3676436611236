#include "server/core/NameRules.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace server {
namespace {

constexpr size_t kMinLength = 2;
constexpr size_t kMaxLength = 8;

struct Span {
    char32_t first;
    char32_t last;
};

bool inAny(char32_t c, std::initializer_list<Span> spans) {
    for (const auto& span : spans) {
        if (c >= span.first && c <= span.last) return true;
    }
    return false;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
std::optional<std::vector<char32_t>> decode(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t c = 0, min = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i <= extra) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

bool forbidden(char32_t c) {
    if ((c & 0xFFFE) == 0xFFFE) return true; // U+FFFE, U+FFFF and the same at the end of every plane
    return inAny(c, {
                        {0x00, 0x1F},       {0x7F, 0x9F},       // C0, DEL, C1
                        {0x061C, 0x061C},   {0x200E, 0x200F},   // direction marks
                        {0x202A, 0x202E},   {0x2066, 0x2069},   // embeddings, overrides, isolates
                        {0x2028, 0x2029},                       // line and paragraph separators
                        {0xFDD0, 0xFDEF},                       // noncharacters
                        {0xE0000, 0xE007F},                     // tag characters
                    });
}

bool spacing(char32_t c) {
    return inAny(c, {{0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A}, {0x202F, 0x202F},
                     {0x205F, 0x205F}, {0x3000, 0x3000}});
}

// Shows nothing by itself: spaces, zero-width and filler characters, variation selectors.
bool invisible(char32_t c) {
    return spacing(c) || inAny(c, {{0xAD, 0xAD},       {0x034F, 0x034F}, {0x115F, 0x1160}, {0x180E, 0x180E},
                                   {0x200B, 0x200D},   {0x2060, 0x2064}, {0x2800, 0x2800}, {0x3164, 0x3164},
                                   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xE0100, 0xE01EF}});
}

} // namespace

bool isAcceptableName(std::string_view name) {
    const auto points = decode(name);
    if (!points || points->size() < kMinLength || points->size() > kMaxLength) return false;
    bool visible = false;
    for (const char32_t c : *points) {
        if (forbidden(c)) return false;
        // Spaces at the ends are trimmed away, so only a visible character anywhere counts.
        visible = visible || !invisible(c);
    }
    return visible;
}

} // namespace server
