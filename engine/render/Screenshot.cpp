/*
 * Reads the drawable's pixels back by making it the current target for the read and popping it
 * afterwards, optionally saving the image to disk.
 */
#include "engine/render/Screenshot.h"

#include "engine/render/GraphicsContext.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

Image* captureScreen(Renderer& renderer, const GraphicsContext& context)
{
    Size pixels = context.drawableSize();
    renderer.pushTarget(0, pixels, renderer.designSize());
    Image* image = renderer.readPixels(0, 0, int(pixels.width), int(pixels.height));
    renderer.popTarget();
    return image;
}

bool saveScreenshot(Renderer& renderer, const GraphicsContext& context, const std::string& path)
{
    Image* image = captureScreen(renderer, context);
    // A null image yields false here, before any file is touched.
    return image && image->saveToFile(path);
}

} // namespace engine
