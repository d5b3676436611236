#pragma once

#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <string>

namespace testsupport {

// A hidden window with a GL context and a renderer whose design size equals its pixels, so
// design units and pixels match in assertions.
class HiddenWindow {
public:
    // False with the reason in `error` when no context could be made.
    bool open(int width, int height, std::string* error);
    // Drops the standard programs, then the renderer, then the context: GL objects must go
    // while their context exists. Caches holding textures are the caller's to empty first.
    void close();
    ~HiddenWindow() { close(); }

    void beginFrame(engine::Color4F clear = {0, 0, 0, 1});
    engine::Renderer& renderer() { return *renderer_; }
    engine::GraphicsContext& context() { return *context_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<engine::GraphicsContext> context_;
    std::unique_ptr<engine::Renderer> renderer_;
};

} // namespace testsupport
