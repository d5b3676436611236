#pragma once

#include "engine/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA pixels, 8 bits a channel, rows top-down, not premultiplied.
class Image : public Ref {
public:
    Image() = default;
    Image(int width, int height);
    // Larger images could not become textures on common hardware; their pixels alone would
    // take gigabytes.
    static constexpr int kMaxSide = 16384;

    // PNG or JPEG, the format found from the data. None when it cannot be decoded or is larger
    // than kMaxSide on a side, with the reason in `why`.
    static Image* createWithFile(const std::string& path);
    static Image* createWithData(const uint8_t* data, size_t size, std::string* why = nullptr);
    // The size from the header alone; false with the reason when it is no usable image.
    static bool readSize(const uint8_t* data, size_t size, int& width, int& height, std::string* why = nullptr);
    static Image* createWithData(const std::vector<uint8_t>& data) { return createWithData(data.data(), data.size()); }
    // Takes RGBA pixels (width × height × 4 bytes, rows top-down).
    static Image* createWithPixels(int width, int height, std::vector<uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    // Pixel at (x, y), y counted from the top.
    uint32_t rgbaAt(int x, int y) const;
    void setRgbaAt(int x, int y, uint32_t rgba);

    // Empty on failure.
    std::vector<uint8_t> encodePNG() const;
    // Writes to a temporary file beside `path` and renames it, so a crash never leaves half a file.
    bool saveToFile(const std::string& path) const;

    void flipVertically();

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

// 0xRRGGBBAA, the form pixel tests compare.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

} // namespace engine
