#pragma once

#include <string>

namespace engine {

class Image;
class Renderer;
class GraphicsContext;

// The window's framebuffer as an image with rows top-down. Call after drawing and before
// swapping (the back buffer is undefined after a swap). Works on the offscreen driver too.
Image* captureScreen(Renderer& renderer, const GraphicsContext& context);
// The same, written as PNG; false when reading or writing fails.
bool saveScreenshot(Renderer& renderer, const GraphicsContext& context, const std::string& path);

} // namespace engine
