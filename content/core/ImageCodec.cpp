#include "content/core/ImageCodec.h"

#include "content/core/ContentError.h"

#include <stb_image_write.h>

#include <mutex>

namespace content {

namespace {

void append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> encodePng(const Canvas& canvas)
{
    // Drawn placeholders are mostly flat colour: a short match search compresses them nearly as
    // well in a fraction of the time. Set once, before any encoding, since it is a global.
    static std::once_flag level;
    std::call_once(level, [] { stbi_write_png_compression_level = 5; });
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(append, &out, canvas.width(), canvas.height(), 4, canvas.pixels().data(), canvas.width() * 4))
        throw ContentError("PNG encoding failed");
    return out;
}

std::vector<uint8_t> encodeJpg(const Canvas& canvas, int quality)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(canvas.width()) * canvas.height() * 3);
    const auto& px = canvas.pixels();
    for (size_t i = 0, j = 0; i < px.size(); i += 4, j += 3) {
        unsigned a = px[i + 3];
        rgb[j] = static_cast<uint8_t>(px[i] * a / 255);
        rgb[j + 1] = static_cast<uint8_t>(px[i + 1] * a / 255);
        rgb[j + 2] = static_cast<uint8_t>(px[i + 2] * a / 255);
    }
    std::vector<uint8_t> out;
    if (!stbi_write_jpg_to_func(append, &out, canvas.width(), canvas.height(), 3, rgb.data(), quality))
        throw ContentError("JPEG encoding failed");
    return out;
}

} // namespace content
