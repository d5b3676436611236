#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace content {

// Sum of all bytes, each read as a signed 8-bit value, wrapping in a 32-bit signed integer.
int32_t contentChecksum(const std::vector<uint8_t>& bytes);

// Scene mode of a story set: files every scene needs, and the files of each scene.
struct SceneFiles {
    std::vector<std::string> unique;
    std::map<std::string, std::vector<std::string>> require;
};

// The set's "version.dat": "version", "files" (sorted), "checksum" and "fileSize" objects, and
// for story sets "unique" and "require".
std::string versionDat(int version, const std::map<std::string, std::vector<uint8_t>>& files, const SceneFiles* scenes = nullptr);

// The version and file list of an existing version.dat (version 0 and no files when unreadable).
struct PreviousVersion {
    int version = 0;
    std::vector<std::string> files;
};
PreviousVersion readPreviousVersion(const std::string& existingText);

// The version a set gets: 1 for a first output; the previous version when the file list and every
// file's bytes are unchanged; otherwise one more, since devices holding a version check nothing.
using PreviousFile = std::function<std::optional<std::vector<uint8_t>>(const std::string& name)>;
int nextSetVersion(const std::map<std::string, std::vector<uint8_t>>& files, const std::optional<std::vector<uint8_t>>& previousVersionDat,
                   const PreviousFile& previousFile);

} // namespace content
