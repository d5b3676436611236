/*
 * Turns loosely typed numbers into plain C++ ones.
 */
#include "engine/Value.h"

#include <cmath>
#include <limits>

namespace engine {

int toInt32(double value)
{
    if (std::isnan(value)) return 0;
    // Limits are checked before the cast: 3e9 gives 2147483647, while -2.9 passes through and
    // truncates to -2.
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// A null object also returns false, and on false `out` keeps its old value.
bool readNumber(const Ref* object, double& out)
{
    if (auto d = dynamic_cast<const Double*>(object)) { out = d->value(); return true; }
    if (auto i = dynamic_cast<const Integer*>(object)) { out = i->value(); return true; }
    if (auto f = dynamic_cast<const Float*>(object)) { out = f->value(); return true; }
    return false;
}

} // namespace engine
