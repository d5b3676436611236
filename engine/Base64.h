#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Standard alphabet, "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);

// Nothing on invalid input (a foreign character, a bad length, padding in the middle or
// non-zero bits under the padding), so corrupted data is never mistaken for a short reply.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace engine
