#pragma once

#include <rapidjson/document.h>

// The member of a JSON object by name; none when absent or when `object` is no object.
inline const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}
