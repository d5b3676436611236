// Linked into every test executable: tests run headless whether started by ctest, by hand or
// under a debugger, and find the source and build trees.
#include <cstdlib>

namespace {
const bool environmentReady = [] {
    // An explicit setting from outside wins (e.g. a window under X for debugging).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GDT_SOURCE_DIR", GDT_SOURCE_DIR, 0);
    setenv("GDT_BINARY_DIR", GDT_BINARY_DIR, 0);
    return true;
}();
} // namespace
