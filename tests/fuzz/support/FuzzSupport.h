#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view text(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process under the system's temporary folder, made on first use and removed
// at exit; readers that only take files get their input through it.
const std::string& scratchDir();
// Writes `bytes` to scratchDir() + name and returns the full path.
std::string writeScratch(const std::string& name, std::string_view bytes);
// A small valid PNG (2 × 2), for readers whose input names a picture.
const std::string& tinyPng();

} // namespace fuzz
