// The game API envelope from both ends: any form field or reply body decodes or is refused, and
// whatever decodes comes back unchanged through its own encoding. (A form field may carry the
// standard Base64 symbols as well as their substitutes, so only replies are compared as text.)
#include "net/envelope/Envelope.h"
#include "tests/fuzz/support/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    if (auto request = envelope::decodeRequest(input)) {
        const auto again = envelope::decodeRequest(envelope::encodeRequest(*request));
        if (!again || *again != *request) std::abort();
    }
    if (auto reply = envelope::decodeReply(input)) {
        if (envelope::encodeReply(*reply) != input) std::abort();
    }
    if (auto plain = envelope::base64Decode(input)) {
        if (envelope::base64Encode(*plain) != input) std::abort();
    }
    // Every byte string survives the way out and back.
    const auto back = envelope::decodeReply(envelope::encodeReply(input));
    if (!back || *back != input) std::abort();
    return 0;
}
