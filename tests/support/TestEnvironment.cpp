// Linked into every test executable: tests run headless whether started by ctest, by hand or
// under a debugger, find the source and build trees, and get a temporary folder of their own.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string privateTempDir;

void removePrivateTempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(privateTempDir, ignored);
}

const bool environmentReady = [] {
    // An explicit setting from outside wins (e.g. a window under X for debugging).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("GDT_SOURCE_DIR", GDT_SOURCE_DIR, 0);
    setenv("GDT_BINARY_DIR", GDT_BINARY_DIR, 0);
    // ctest runs test cases as parallel processes: fixtures that name a fixed folder under the
    // temporary directory would otherwise share (and delete) each other's files.
    std::string pattern = (std::filesystem::temp_directory_path() / "gdt-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
        privateTempDir = pattern;
        setenv("TMPDIR", privateTempDir.c_str(), 1);
        atexit(removePrivateTempDir);
    }
    return true;
}();

} // namespace
