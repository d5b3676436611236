// The skeleton's texture atlas text.
#include "engine/spine/Atlas.h"
#include "tests/fuzz/support/FuzzSupport.h"

// Parses the input as atlas text and ignores both result and error message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    engine::spine::Atlas::parse(fuzz::text(data, size), &error);
    return 0;
}
