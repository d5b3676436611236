#pragma once

#include <string_view>

namespace server {

// A player name: valid UTF-8 of 2 to 8 code points with something visible once the spaces at its
// ends are trimmed, and none of the characters that hide text or reorder what others see around
// it (controls, direction marks and overrides, line and paragraph separators, tag characters,
// noncharacters).
bool isAcceptableName(std::string_view name);

} // namespace server
