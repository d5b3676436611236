// The server's form-body reader.
#include "server/core/FormBody.h"
#include "tests/fuzz/support/FuzzSupport.h"

// Looks up a named and an unnamed field in the input, then percent-decodes it, discarding every
// result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body = fuzz::text(data, size);
    server::formField(body, "data");
    server::formField(body, "");
    server::percentDecode(body);
    return 0;
}
