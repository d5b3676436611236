#pragma once

#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>

// The member of a JSON object by name; none when absent or when `object` is no object.
inline const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A 32-bit value stored either unsigned or signed (the failed-download mark is written as
// 4294967295 and may arrive as −1): the same bits either way, fractions truncated. False for
// anything else, numbers outside both ranges included.
inline bool jsonBits32(const rapidjson::Value* v, uint32_t& out)
{
    if (!v || !v->IsNumber()) return false;
    const double d = std::trunc(v->GetDouble());
    if (!(d >= -2147483648.0 && d <= 4294967295.0)) return false;
    out = d < 0 ? static_cast<uint32_t>(static_cast<int32_t>(d)) : static_cast<uint32_t>(d);
    return true;
}
