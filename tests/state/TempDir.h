/*
 * Gives a test its own directory with byte-exact read and write helpers, and deletes the whole
 * tree when the object goes out of scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh directory under the build tree for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("GDT_BINARY_DIR");
        std::string pattern = std::string(base ? base : ".") + "/state-test-XXXXXX";
        // mkdtemp replaces the XXXXXX inside pattern itself, so pattern then holds the real name.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes with this statement, so a reader straight after sees the
        // bytes.
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
