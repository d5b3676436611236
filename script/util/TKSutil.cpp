#include "script/util/TKSutil.h"

#include "engine/FileUtils.h"
#include "engine/Random.h"

#include <cstdlib>
#include <ctime>

namespace {

// By the lead byte alone, as every text measure of the game counts: a stray continuation
// byte steps like a two-byte lead, and any byte from 0xF0 like a four-byte one.
size_t utf8Step(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Byte length of the first n characters, never past the end.
size_t utf8Prefix(std::string_view text, long n)
{
    size_t pos = 0;
    for (long i = 0; i < n && pos < text.size(); ++i) {
        size_t step = utf8Step(static_cast<unsigned char>(text[pos]));
        pos = step > text.size() - pos ? text.size() : pos + step;
    }
    return pos;
}

// strtol in base 16 over at most two characters that exist.
uint8_t hexField(std::string_view text, size_t start)
{
    if (start >= text.size()) return 0;
    std::string field(text.substr(start, 2));
    return static_cast<uint8_t>(std::strtol(field.c_str(), nullptr, 16));
}

} // namespace

int TKSutil::UTF8length(std::string_view text)
{
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t step = utf8Step(static_cast<unsigned char>(text[pos]));
        pos = step > text.size() - pos ? text.size() : pos + step;
        ++count;
    }
    return count;
}

std::string TKSutil::UTF8substr(std::string_view text, int n)
{
    if (n <= 0) return std::string(text);
    return std::string(text.substr(0, utf8Prefix(text, n)));
}

void TKSutil::replace(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

std::vector<std::string> TKSutil::split(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty()) pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

std::string TKSutil::timeFormat(int64_t secondsSinceEpoch, const std::string& format)
{
    time_t t = static_cast<time_t>(secondsSinceEpoch);
    struct tm local {};
    if (!localtime_r(&t, &local)) return {};
    char buffer[64];
    size_t n = strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}

std::string TKSutil::createId()
{
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string id(16, '0');
    for (char& c : id) c = alphabet[engine::random32() % 36];
    return id;
}

std::string TKSutil::getFileText(const std::string& file)
{
    return engine::FileUtils::shared().readFile(file);
}

int TKSutil::checkSum(std::string_view bytes)
{
    // Unsigned arithmetic wraps where a signed sum would overflow; the result is the same
    // 32-bit pattern, so sums of pieces add up to the sum of the whole. Independent lanes let
    // the compiler add many bytes at once: a re-check of a content set is mostly this loop.
    const auto* data = reinterpret_cast<const signed char*>(bytes.data());
    const size_t size = bytes.size();
    uint32_t lanes[32] = {};
    size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int j = 0; j < 32; ++j) lanes[j] += static_cast<uint32_t>(static_cast<int32_t>(data[i + j]));
    uint32_t sum = 0;
    for (uint32_t lane : lanes) sum += lane;
    for (; i < size; ++i) sum += static_cast<uint32_t>(static_cast<int32_t>(data[i]));
    return static_cast<int32_t>(sum);
}

int TKSutil::fileCheckSum(const std::string& file)
{
    return checkSum(getFileText(file));
}

engine::Color3B TKSutil::string2RGB(std::string_view text)
{
    size_t start = text.substr(0, 2) == "0x" ? 2 : 0;
    return {hexField(text, start), hexField(text, start + 2), hexField(text, start + 4)};
}
