#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder under the process's own temporary directory, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "gdt-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// Writes `bytes`, creating the folders on the way.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

} // namespace testsupport
