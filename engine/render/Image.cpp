/*
 * Turns PNG or JPEG bytes into RGBA pixels and writes pixels back out as PNG. Loading runs from
 * file to bytes to readSize(), which checks the claimed size before the decoder may allocate, and
 * the decoded pixels end in createWithPixels(). That step accepts a buffer only when its length is
 * width × height × 4, which the pixel index arithmetic relies on. Images from the create functions
 * are autoreleased, so a caller that keeps one must retain it. Saving encodes to memory first and
 * touches the disk only once that has succeeded.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

// Negative sides become 0 one by one: (5, -1) gives width 5, height 0 and no pixels. The buffer
// size reads the two members, so they must stay declared before pixels_.
Image::Image(int width, int height)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
      pixels_(size_t(width_) * size_t(height_) * 4, 0)
{
}

Image* Image::createWithFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return createWithData(bytes.data(), bytes.size());
}

bool Image::readSize(const uint8_t* data, size_t size, int& width, int& height, std::string* why)
{
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!data || size == 0) return fail("empty file");
    // The decoder takes the length as an int, so this bound keeps the casts below exact.
    if (size > size_t(INT32_MAX)) return fail("file too large");
    auto tooLarge = [&](uint64_t w, uint64_t h) {
        return fail(std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " + std::to_string(kMaxSide) +
                    " x " + std::to_string(kMaxSide));
    };
    // The decoder reads many more formats than the game uses, and not all of them safely: only
    // PNG and JPEG reach it.
    static const uint8_t kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const bool png = size >= 8 && std::memcmp(data, kPngStart, 8) == 0;
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    if (!png && !jpeg) return fail("not a PNG or JPEG image");
    // The decoder gives no size for a PNG whose pixels would not fit its counters; the header
    // still says which size was claimed.
    if (size >= 24 && std::memcmp(data, kPngStart, sizeof kPngStart) == 0) {
        // Widening to 64 bits before the shifts keeps lengths near 4294967295 positive, and adding
        // 12 to one cannot wrap.
        auto be32 = [&](size_t at) {
            return uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 | data[at + 3];
        };
        // The sides sit behind 8 signature, 4 length and 4 type bytes, so width is at 16 and
        // height at 20.
        if (be32(16) > uint64_t(kMaxSide) || be32(20) > uint64_t(kMaxSide)) return tooLarge(be32(16), be32(20));
        // The decoder reserves what a chunk's length claims before reading it: a chunk that
        // runs past the end of the file would make it reserve gigabytes for nothing.
        for (size_t at = 8; at + 8 <= size;) {
            if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
            const uint64_t length = be32(at);
            // A chunk takes 12 bytes besides its data: length, type and checksum. With 20 bytes
            // left, a claimed length of 8 just fits and 9 fails. A 13-byte IHDR at 8 moves `at` to
            // 33.
            if (length + 12 > size - at) return fail("PNG chunk runs past the end of the file");
            at += 12 + size_t(length);
        }
    }
    int channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels))
        return fail("not a usable PNG or JPEG image");
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return tooLarge(width, height);
    return true;
}

Image* Image::createWithData(const uint8_t* data, size_t size, std::string* why)
{
    int w = 0, h = 0, channels = 0;
    // The header first: a hostile size must never reach the decoder's allocation.
    if (!readSize(data, size, w, h, why)) return nullptr;
    stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!decoded) {
        if (why) *why = std::string("cannot be decoded: ") + stbi_failure_reason();
        return nullptr;
    }
    std::vector<uint8_t> pixels(decoded, decoded + size_t(w) * size_t(h) * 4);
    stbi_image_free(decoded);
    return createWithPixels(w, h, std::move(pixels));
}

Image* Image::createWithPixels(int width, int height, std::vector<uint8_t> rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return nullptr;
    Image* image = makeAutoreleased<Image>();
    image->width_ = width;
    image->height_ = height;
    image->pixels_ = std::move(rgba);
    return image;
}

uint32_t Image::rgbaAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // In an image 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return rgba(p[0], p[1], p[2], p[3]);
}

void Image::setRgbaAt(int x, int y, uint32_t value)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

std::vector<uint8_t> Image::encodePNG() const
{
    std::vector<uint8_t> out;
    if (empty()) return out;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // The callback gets `out` through its context pointer. A failed encode clears it, so callers
    // see an empty result rather than part of a PNG.
    if (!stbi_write_png_to_func(append, &out, width_, height_, 4, pixels_.data(), width_ * 4)) out.clear();
    return out;
}

bool Image::saveToFile(const std::string& path) const
{
    std::vector<uint8_t> png = encodePNG();
    if (png.empty()) return false;
    std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename. Until that rename `path` itself is
        // untouched, so a failed write leaves an earlier file as it was.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void Image::flipVertically()
{
    size_t stride = size_t(width_) * 4;
    std::vector<uint8_t> row(stride);
    // Height 5 swaps rows 0 and 4, then 1 and 3; the middle row stays.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &pixels_[size_t(y) * stride];
        uint8_t* b = &pixels_[size_t(height_ - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

} // namespace engine
