#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

// The first value of `name` in an application/x-www-form-urlencoded body, percent-decoded
// ('+' is a space). Malformed escapes make the whole field unreadable.
std::optional<std::string> formField(std::string_view body, std::string_view name);

std::optional<std::string> percentDecode(std::string_view text);

// The value of one hexadecimal digit, or -1.
int hexValue(char c);

} // namespace server
