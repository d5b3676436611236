// Linked into every test executable: tests run headless whether started by ctest, by hand or
// under a debugger, find the source and build trees, and get a temporary folder of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Defined by the engine library when the test links it.
extern "C" void gdtDrainAutoreleasePool() __attribute__((weak));

namespace {

std::string privateTempDir;

// Objects made by `create` and kept by nobody go away at the end of a frame; a test case is
// the end of its frames. Without this, what a case left pending would count as leaked.
class DrainAutoreleasePool : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (gdtDrainAutoreleasePool) gdtDrainAutoreleasePool();
    }
};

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
    testing::UnitTest::GetInstance()->listeners().Append(new DrainAutoreleasePool);
    return true;
}();

} // namespace
