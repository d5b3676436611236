#pragma once

#include "engine/render/GraphicsContext.h"
#include "engine/render/Renderer.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace benchsupport {

constexpr float kFrame = 1.0f / 60;

// The stage a frame benchmark runs on: headless SDL drivers, the file roots, a hidden GL
// window of the design size 960 × 640 and its renderer. Without a GL context only the logic
// step is measured.
class FrameHarness {
public:
    FrameHarness(const std::filesystem::path& writable, const std::filesystem::path& library,
                 const std::filesystem::path& resources);

    // One 1/60 s logic step and, when asked and possible, the traversal that draws the scene.
    void frame(bool draw);
    bool drawing() const { return renderer != nullptr; }

    std::unique_ptr<engine::GraphicsContext> context;
    std::unique_ptr<engine::Renderer> renderer;
};

} // namespace benchsupport
