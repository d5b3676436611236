/*
 * Recognises gzip and zlib by their leading bytes and inflates them through stb_image. The gzip
 * path steps over the variable header itself and hands on the raw deflate data; the zlib path
 * passes its header along. Both results go through take, which applies the limit.
 */
#include "engine/render/Decompress.h"

#include <stb_image.h>

#include <cstdlib>

namespace engine {

namespace {

// Takes over the decoder's malloc'ed buffer and frees it whether or not it fits. Null means that
// decoding failed.
std::optional<std::string> take(char* bytes, int length, size_t limit)
{
    if (!bytes) return std::nullopt;
    bool fits = length >= 0 && size_t(length) <= limit;
    std::string out = fits ? std::string(bytes, size_t(length)) : std::string();
    std::free(bytes);
    if (!fits) return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> decompressIfPacked(std::string_view data, size_t limit)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    if (data.size() > 18 && byte(0) == 0x1f && byte(1) == 0x8b) {
        if (byte(2) != 8) return std::nullopt;  // deflate is the only gzip method
        unsigned flags = byte(3);
        size_t at = 10;
        if (flags & 4) {  // extra field
            if (at + 2 > data.size()) return std::nullopt;
            // The length is little-endian: bytes 05 00 move `at` from 10 to 17.
            at += 2 + (byte(at) | (byte(at + 1) << 8));
        }
        for (unsigned bit : {8u, 16u}) {  // file name, comment: NUL-terminated
            if (!(flags & bit)) continue;
            while (at < data.size() && data[at] != 0) ++at;
            ++at;
        }
        if (flags & 2) at += 2;  // header CRC
        // Also catches header parts that ran past the end, as in 20 bytes with an unterminated
        // name: `at` becomes 21, and 29 > 20.
        if (at + 8 > data.size()) return std::nullopt;
        int length = 0;
        // The trailer goes along: the inflater reads a few bytes past the last block.
        char* out = stbi_zlib_decode_noheader_malloc(data.data() + at, int(data.size() - at), &length);
        return take(out, length, limit);
    }
    // Low nibble 8 means deflate, and the first two bytes, read big-endian, must divide by 31:
    // 0x789c is 30876, or 31 × 996.
    if (data.size() > 2 && (byte(0) & 0x0f) == 8 && ((byte(0) << 8) | byte(1)) % 31 == 0) {
        int length = 0;
        char* out = stbi_zlib_decode_malloc(data.data(), int(data.size()), &length);
        return take(out, length, limit);
    }
    return std::string(data);
}

} // namespace engine
