// Range headers from the network: any answer stays inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/core/HttpRange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the file size, the rest is the header.
    const size_t fileSize = static_cast<size_t>(data[0]) << 8 | data[1];
    const std::string_view header(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto answer = server::resolveRange(header, fileSize);
    if (answer.kind == server::RangeKind::Partial) {
        if (answer.range.length == 0 || answer.range.offset >= fileSize ||
            answer.range.length > fileSize - answer.range.offset) {
            std::abort();
        }
    }
    return 0;
}
