// "config.dat" loaded at start-up, then written back as the game saves it.
#include "engine/Ref.h"
#include "state/GlobalConfig.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = [] {
        const std::string path = fuzz::scratchDir() + "config/";
        std::filesystem::create_directories(path);
        return path;
    }();
    fuzz::writeScratch("config/config.dat", fuzz::text(data, size));
    {
        GlobalConfig config(dir);
        config.configText();
    }
    // A refused file is set aside under a new name each time: keep the folder small.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
    engine::AutoreleasePool::drain();
    return 0;
}
