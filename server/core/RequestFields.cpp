#include "server/core/RequestFields.h"

#include <cmath>

#include "server/core/Command.h"

namespace server {
namespace {

const char* const kBadRequest = "リクエストが正しくありません。";

} // namespace

std::string requireString(const rapidjson::Value& request, const char* key) {
    const auto it = request.FindMember(key);
    if (it == request.MemberEnd() || !it->value.IsString()) {
        throw CommandFailure(kBadRequest);
    }
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::string optionalString(const rapidjson::Value& request, const char* key, std::string_view fallback) {
    const auto it = request.FindMember(key);
    if (it == request.MemberEnd()) return std::string(fallback);
    if (!it->value.IsString()) throw CommandFailure(kBadRequest);
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

int64_t requireInteger(const rapidjson::Value& request, const char* key, int64_t low, int64_t high) {
    const auto it = request.FindMember(key);
    if (it == request.MemberEnd() || !it->value.IsNumber()) throw CommandFailure(kBadRequest);
    const double value = it->value.GetDouble();
    if (!std::isfinite(value) || value != std::floor(value) || value < static_cast<double>(low) ||
        value > static_cast<double>(high)) {
        throw CommandFailure(kBadRequest);
    }
    return static_cast<int64_t>(value);
}

int64_t utf8Length(std::string_view text) {
    int64_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return -1;
        }
        if (i + extra >= text.size()) return -1;
        for (size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return -1;
        i += extra + 1;
        ++count;
    }
    return count;
}

bool hasControlCharacters(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080..U+009F are encoded as C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0x80 && d <= 0x9F) return true;
        }
    }
    return false;
}

} // namespace server
