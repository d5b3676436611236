/*
 * Builds the tables handed to scripts and holds the fields read back from them. Chained set calls
 * append to a LuaTable, while LuaFields is filled by key and then queried with a fallback.
 */
#include "engine/lua/LuaValues.h"

#include "engine/Value.h"

namespace engine {

LuaTable& LuaTable::set(std::string key, int value)
{
    // Appends without looking for the key, so setting one twice leaves both pairs in the list.
    fields_.emplace_back(std::move(key), value);
    return *this;
}

LuaTable& LuaTable::set(std::string key, std::string value)
{
    fields_.emplace_back(std::move(key), std::move(value));
    return *this;
}

bool LuaFields::has(std::string_view key) const
{
    return fields_.find(key) != fields_.end();
}

int LuaFields::integer(std::string_view key, int fallback) const
{
    auto it = fields_.find(key);
    if (it == fields_.end()) return fallback;
    // Numbers stay double until narrowed here; text such as "12" is not converted and gives the
    // fallback.
    if (auto number = std::get_if<double>(&it->second)) return toInt32(*number);
    return fallback;
}

std::string LuaFields::string(std::string_view key, std::string fallback) const
{
    auto it = fields_.find(key);
    if (it == fields_.end()) return fallback;
    if (auto text = std::get_if<std::string>(&it->second)) return *text;
    return fallback;
}

void LuaFields::setNumber(std::string key, double value)
{
    fields_.insert_or_assign(std::move(key), value);
}

void LuaFields::setString(std::string key, std::string value)
{
    fields_.insert_or_assign(std::move(key), std::move(value));
}

} // namespace engine
