/*
 * Reads engine values and decimal texts as integers within the 32-bit range.
 */
#include "script/ScriptValues.h"

#include "engine/Value.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace script_values {

bool asInteger(const engine::Ref* value, long long& out)
{
    if (auto* b = dynamic_cast<const engine::Boolean*>(value)) {
        out = b->value() ? 1 : 0;
        return true;
    }
    double number = 0;
    if (!engine::readNumber(value, number)) return false;
    out = engine::toInt32(number);
    return true;
}

int readInteger(std::string_view text)
{
    std::string copy(text);
    long long n = std::strtoll(copy.c_str(), nullptr, 10);
    // On overflow strtoll stops at the limits of long long, so even a text of thirty nines arrives
    // here as a large number and ends at INT_MAX.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

} // namespace script_values
