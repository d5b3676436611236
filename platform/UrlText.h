#pragma once

#include <string>
#include <string_view>

namespace url_text {

// Percent-encodes every byte except the unreserved characters (letters, digits, "-._~") and
// those listed in `keep`.
std::string percentEncode(std::string_view text, std::string_view keep = {});

// The scheme of an address in lower case ("https"), empty when it has none.
std::string scheme(std::string_view address);

// The address with the bytes that may not appear in a URL (controls, space, non-ASCII, quotes,
// angle brackets ...) percent-encoded; reserved characters and existing escapes are kept.
std::string encodeUnsafeBytes(std::string_view address);

} // namespace url_text
