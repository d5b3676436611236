#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content {

// Sum of all bytes, each read as a signed 8-bit value, wrapping in a 32-bit signed integer.
int32_t contentChecksum(const std::vector<uint8_t>& bytes);

// The set's "version.dat": "version", "files" (sorted), "checksum" and "fileSize" objects.
std::string versionDat(int version, const std::map<std::string, std::vector<uint8_t>>& files);

// The version and file list of an existing version.dat (version 0 and no files when unreadable).
struct PreviousVersion {
    int version = 0;
    std::vector<std::string> files;
};
PreviousVersion readPreviousVersion(const std::string& existingText);

} // namespace content
