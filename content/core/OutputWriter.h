#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace content {

struct WriteReport {
    int written = 0;
    int unchanged = 0;
};

// Writes each file under `root` through a temporary file and a rename, and leaves files whose bytes
// are already equal untouched (their timestamps stay, so downloads stay minimal).
WriteReport writeTree(const std::filesystem::path& root, const std::map<std::string, std::vector<uint8_t>>& files);

void writeFileAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path);

} // namespace content
