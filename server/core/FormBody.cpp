/*
 * Looks up one field in a urlencoded form body by walking its "&"-separated pairs and decoding
 * keys and values separately.
 */
#include "server/core/FormBody.h"

namespace server {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Two characters must follow the percent sign: "%41" passes at i = 0 with size 3, "%4"
            // fails.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> formField(std::string_view body, std::string_view name) {
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        // Decoding comes after the split, so an escaped "&" or "=" stays part of its text. A key
        // that can't be decoded is skipped, while a bad value ends the search with nothing.
        const auto key = percentDecode(pair.substr(0, eq));
        if (key && *key == name) {
            return percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        }
        // After the last pair this is size + 1, which ends the loop.
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace server
