// Pictures through the engine's loader: the header check, then the decoder.
#include "engine/Ref.h"
#include "engine/render/Image.h"
#include "tests/fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int width = 0, height = 0;
    std::string why;
    // Pictures the loader accepts may take a gigabyte to decode: large ones stop at the header,
    // so each run stays short.
    if (!engine::Image::readSize(data, size, width, height, &why) || int64_t(width) * height > (1 << 20)) return 0;
    if (engine::Image* image = engine::Image::createWithData(data, size, &why)) {
        image->flipVertically();
        image->rgbaAt(image->width() - 1, 0);
    }
    engine::AutoreleasePool::drain();
    return 0;
}
