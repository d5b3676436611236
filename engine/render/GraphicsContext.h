#pragma once

#include "engine/Geometry.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct GraphicsOptions {
    enum class Api { GL21, GLES2 };
    std::string title = "Glimmerdowntale";
    int width = 960;
    int height = 640;
    Api api = Api::GL21;
    bool resizable = true;
    // Hidden windows are used on SDL's offscreen driver, where nothing can be shown anyway.
    bool hidden = false;
    bool vsync = true;
};

// The SDL window and its GL context. One at a time: creating it loads the GL entry points
// that the renderer uses, and destroying it marks GL as unavailable again.
class GraphicsContext {
public:
    // Initialises SDL video when needed. Returns none and fills `error` on failure.
    static std::unique_ptr<GraphicsContext> create(const GraphicsOptions& options, std::string* error = nullptr);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    SDL_Window* window() const { return window_; }
    // Framebuffer size in pixels (differs from the window size on high-density screens).
    Size drawableSize() const;
    // Shows the frame; offscreen, waits until it is drawn.
    void swap();
    bool isOffscreen() const { return offscreen_; }
    const std::string& rendererName() const { return rendererName_; }

private:
    GraphicsContext() = default;

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    bool offscreen_ = false;
    bool ownsVideo_ = false;
    std::string rendererName_;
};

} // namespace engine
