#pragma once

#include "engine/Dictionary.h"

#include <string_view>

// How script variables read as numbers: every number kind truncated toward zero (saturated
// to 32 bits), Booleans as 0 or 1; texts are no numbers.
namespace script_values {

bool asInteger(const engine::Ref* value, long long& out);
// atoi's reading (optional sign, leading digits, 0 when none), saturated to 32 bits.
int readInteger(std::string_view text);

} // namespace script_values
