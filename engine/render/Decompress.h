#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Unpacks gzip or zlib data (found from the header); data with neither header passes through
// unchanged. Nothing when a compressed stream is corrupt or unpacks past `limit` bytes; the
// gzip trailer (CRC and length) is not checked, inflating already catches broken streams.
std::optional<std::string> decompressIfPacked(std::string_view data, size_t limit = 64u << 20);

} // namespace engine
