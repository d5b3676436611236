/*
 * Prepares a windowless stage for frame benchmarks and advances the shared Director by fixed
 * steps. The constructor sets the drivers and file roots, then tries for a GL context, and makes
 * the renderer only if that succeeds. frame() relies on the renderer being null to skip drawing.
 */
#include "bench/support/FrameHarness.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;

namespace benchsupport {

FrameHarness::FrameHarness(const std::filesystem::path& writable, const std::filesystem::path& library,
                           const std::filesystem::path& resources)
{
    // The final 0 keeps a value already in the environment, so a run can choose its own driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::create_directories(writable);
    FileUtils& files = FileUtils::shared();
    files.setWritablePath(writable.string() + "/");
    files.setLibraryPath(library.string() + "/");
    files.setResourceRoot(resources.string());
    GraphicsOptions options;
    options.hidden = true;
    options.vsync = false;
    options.resizable = false;
    std::string error;
    context = GraphicsContext::create(options, &error);
    if (!context) std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    if (context) {
        renderer = std::make_unique<Renderer>();
        Director::shared().setFrameSize(context->drawableSize());
    }
    // Set outside the branch, so logic-only runs use the same design size.
    Director::shared().setDesignResolution(960, 640);
}

void FrameHarness::frame(bool draw)
{
    Director::shared().step(kFrame);
    if (draw && renderer) Director::shared().drawFrame(*renderer);
}

} // namespace benchsupport
