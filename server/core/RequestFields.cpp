/*
 * Reads typed fields out of a parsed request and turns a bad one into a CommandFailure with one
 * fixed message. Each reader looks the key up once and checks the type before touching the value.
 * The request itself must already be a JSON object, since FindMember asserts that.
 */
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
    // The length is passed along so that a NUL inside the JSON string does not cut it short.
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
    // Going through double accepts 3.0 as 3, while 3.5 differs from its floor and is refused.
    const double value = it->value.GetDouble();
    if (!std::isfinite(value) || value != std::floor(value) || value < static_cast<double>(low) ||
        value > static_cast<double>(high)) {
        throw CommandFailure(kBadRequest);
    }
    return static_cast<int64_t>(value);
}

// Works on UTF-8 bytes: C2 85 (U+0085) is found, but C3 85 is an ordinary letter and passes.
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
