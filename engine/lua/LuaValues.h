#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// A table handed to a script: text keys with integer or text values, in insertion order.
class LuaTable {
public:
    using Value = std::variant<int, std::string>;

    LuaTable& set(std::string key, int value);
    LuaTable& set(std::string key, std::string value);
    LuaTable& set(std::string key, const char* value) { return set(std::move(key), std::string(value)); }
    const std::vector<std::pair<std::string, Value>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, Value>> fields_;
};

// One argument of a script call; std::monostate is Lua's nil (an empty slot).
using LuaArgument = std::variant<std::monostate, int, std::string, LuaTable>;

// A copy of a global table's integer and text fields, taken right after a call so that the
// caller never touches the interpreter. A field of the wrong kind reads as its default.
class LuaFields {
public:
    bool exists() const { return exists_; }
    bool has(std::string_view key) const;
    int integer(std::string_view key, int fallback = 0) const;
    std::string string(std::string_view key, std::string fallback = {}) const;

    void markExists() { exists_ = true; }
    void setNumber(std::string key, double value);
    void setString(std::string key, std::string value);

private:
    bool exists_ = false;
    std::map<std::string, std::variant<double, std::string>, std::less<>> fields_;
};

} // namespace engine
