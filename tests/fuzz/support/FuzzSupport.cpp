#include "tests/fuzz/support/FuzzSupport.h"

#include "engine/render/Image.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch()
    {
        // Memory-backed when the system has it: rewriting a file on a disk waits for the disk
        // every time, which would make file-reading targets a hundred times slower.
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                                               : std::filesystem::temp_directory_path();
        path = (base / ("gdt-fuzz-" + std::to_string(getpid()))).string() + "/";
        std::filesystem::create_directories(path);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& scratchDir()
{
    static Scratch scratch;
    return scratch.path;
}

std::string writeScratch(const std::string& name, std::string_view bytes)
{
    const std::string path = scratchDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const std::string& tinyPng()
{
    static const std::string png = [] {
        engine::Image image(2, 2);
        const auto bytes = image.encodePNG();
        return std::string(bytes.begin(), bytes.end());
    }();
    return png;
}

} // namespace fuzz
