// Player names from the network: the check never reads past the text and accepts only valid
// UTF-8 of at most eight code points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/core/NameRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (server::isAcceptableName(name) && (size < 2 || size > 8 * 4)) std::abort();
    return 0;
}
