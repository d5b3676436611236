// The XML property-list reader.
#include "engine/Plist.h"
#include "engine/Ref.h"
#include "tests/fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    // The returned value is ignored: both acceptance and refusal are fine, with or without an
    // error text.
    engine::parsePlist(fuzz::text(data, size), &error);
    engine::AutoreleasePool::drain();
    return 0;
}
