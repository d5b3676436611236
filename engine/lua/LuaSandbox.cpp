#include "engine/lua/LuaSandbox.h"

#include "engine/Value.h"

#include <lua.hpp>

#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Globals of the base library that reach files, load code or change environments.
constexpr const char* kRemovedGlobals[] = {
    "dofile", "loadfile", "load", "loadstring", "require", "module",
    "getfenv", "setfenv", "collectgarbage", "newproxy",
};

LuaSandbox* owner(lua_State* L)
{
    void* self = nullptr;
    lua_getallocf(L, &self);
    return static_cast<LuaSandbox*>(self);
}

int openLibraries(lua_State* L)
{
    const lua_CFunction openers[] = {luaopen_base, luaopen_string, luaopen_table, luaopen_math};
    for (lua_CFunction opener : openers) {
        lua_pushcfunction(L, opener);
        lua_pushstring(L, "");
        lua_call(L, 1, 0);
    }
    for (const char* name : kRemovedGlobals) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    // string.dump would hand out bytecode; the string metatable's __index is this same table,
    // so removing it here also closes ("").dump.
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    // Hide the string metatable so scripts cannot rewire methods of every string.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 0;
}

// Backtracking over a subject of n characters with q quantifiers may take about n^(q+1)
// steps, all inside one C call; refuse what could take longer than a moment (and patterns
// long enough to exhaust the C stack through the matcher's recursion).
int guardedPattern(lua_State* L)
{
    size_t subjectLength = 0, patternLength = 0;
    luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    // string.find with its "plain" argument searches without patterns.
    const bool plainFind = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
    if (!plainFind) {
        int quantifiers = 0;
        for (size_t i = 0; i < patternLength; ++i) {
            if (pattern[i] == '%') ++i;
            else if (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '-' || pattern[i] == '?') ++quantifiers;
        }
        const double work = std::pow(static_cast<double>(subjectLength) + 1, quantifiers + 1);
        if (patternLength > 256 || work > 1e8) return luaL_error(L, "pattern too complex for its subject");
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

std::string errorText(lua_State* L, int status)
{
    if (status == LUA_ERRMEM) return "not enough memory";
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        return std::string(text, length);
    }
    return "error object is not a string";
}

} // namespace

LuaSandbox& LuaSandbox::shared()
{
    static LuaSandbox sandbox;
    return sandbox;
}

LuaSandbox::LuaSandbox(Limits limits) : limits_(limits)
{
    open();
}

LuaSandbox::~LuaSandbox()
{
    close();
}

void LuaSandbox::reset()
{
    close();
    open();
}

void LuaSandbox::open()
{
    used_ = 0;
    L_ = lua_newstate(&LuaSandbox::allocate, this);
    if (!L_) return;
    lua_cpcall(L_, openLibraries, nullptr);
    // These loop in C, where the instruction budget cannot stop them: string.rep is bounded by
    // the memory cap, pattern matching by the work its backtracking may take.
    lua_getfield(L_, LUA_GLOBALSINDEX, "string");
    lua_getfield(L_, -1, "rep");
    lua_pushcclosure(L_, &LuaSandbox::stringRep, 1);
    lua_setfield(L_, -2, "rep");
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_getfield(L_, -1, name);
        lua_pushboolean(L_, std::string_view(name) == "find");
        lua_pushcclosure(L_, &guardedPattern, 2);
        lua_setfield(L_, -2, name);
    }
    lua_pop(L_, 1);
}

void LuaSandbox::close()
{
    if (L_) lua_close(L_);
    L_ = nullptr;
}

void* LuaSandbox::allocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    auto* self = static_cast<LuaSandbox*>(ud);
    if (newSize == 0) {
        std::free(block);
        self->used_ -= oldSize;
        return nullptr;
    }
    const size_t others = self->used_ - oldSize;
    const size_t cap = self->limits_.memoryBytes;
    if (self->capActive_ && newSize > oldSize && (newSize > cap || others > cap - newSize)) return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown) return nullptr;
    self->used_ = others + newSize;
    return grown;
}

void LuaSandbox::countHook(lua_State* L, lua_Debug*)
{
    LuaSandbox* self = owner(L);
    if (!self->capActive_) return;
    self->instructionsLeft_ -= lua_gethookcount(L);
    if (self->instructionsLeft_ > 0) return;
    if (!self->budgetExhausted_) {
        // From now on every instruction fails, so a script that catches the error with pcall
        // (or inside a coroutine) cannot keep running in the frame that caught it.
        self->budgetExhausted_ = true;
        lua_sethook(self->L_, &LuaSandbox::countHook, LUA_MASKCOUNT, 1);
        lua_sethook(L, &LuaSandbox::countHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "instruction budget exceeded");
}

int LuaSandbox::stringRep(lua_State* L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (static_cast<lua_Number>(length) * count > static_cast<lua_Number>(owner(L)->limits_.memoryBytes))
        return luaL_error(L, "resulting string too large");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

bool LuaSandbox::protectedCall(int argumentCount, int resultCount)
{
    const int base = lua_gettop(L_) - argumentCount - 1;
    instructionsLeft_ = limits_.instructionsPerCall;
    budgetExhausted_ = false;
    lua_sethook(L_, &LuaSandbox::countHook, LUA_MASKCOUNT, limits_.hookInterval);
    capActive_ = true;
    const int status = lua_pcall(L_, argumentCount, resultCount, 0);
    capActive_ = false;
    lua_sethook(L_, nullptr, 0, 0);
    if (status == 0) return true;
    lastError_ = errorText(L_, status);
    lua_settop(L_, base);
    afterFailure();
    return false;
}

void LuaSandbox::afterFailure()
{
    // A failed script may leave garbage near the cap; if what it left reachable still holds
    // half the cap, every later script would fail too, so start over.
    lua_gc(L_, LUA_GCCOLLECT, 0);
    if (used_ > limits_.memoryBytes / 2) reset();
}

bool LuaSandbox::runChunk(std::string_view source, std::string_view chunkName)
{
    lastError_.clear();
    if (!L_) {
        lastError_ = "no interpreter";
        return false;
    }
    // Precompiled chunks can break the interpreter's memory safety; the loader takes the
    // escape byte as the mark of one.
    if (!source.empty() && source.front() == LUA_SIGNATURE[0]) {
        lastError_ = "precompiled chunks are refused";
        return false;
    }
    const int base = lua_gettop(L_);
    const std::string name = "=" + std::string(chunkName);
    capActive_ = true;
    const int status = luaL_loadbuffer(L_, source.data(), source.size(), name.c_str());
    capActive_ = false;
    if (status != 0) {
        lastError_ = errorText(L_, status);
        lua_settop(L_, base);
        afterFailure();
        return false;
    }
    return protectedCall(0, 0);
}

bool LuaSandbox::pushGlobalFunction(std::string_view name) const
{
    // Raw access: a script may put metamethods on the globals that must not run unbounded.
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, LUA_GLOBALSINDEX);
    if (lua_isfunction(L_, -1)) return true;
    lua_pop(L_, 1);
    return false;
}

bool LuaSandbox::hasFunction(std::string_view name) const
{
    if (!L_ || !pushGlobalFunction(name)) return false;
    lua_pop(L_, 1);
    return true;
}

void LuaSandbox::pushArgument(const LuaArgument& argument)
{
    if (auto number = std::get_if<int>(&argument)) {
        lua_pushinteger(L_, *number);
    } else if (auto text = std::get_if<std::string>(&argument)) {
        lua_pushlstring(L_, text->data(), text->size());
    } else if (auto table = std::get_if<LuaTable>(&argument)) {
        lua_createtable(L_, 0, static_cast<int>(table->fields().size()));
        for (const auto& [key, value] : table->fields()) {
            lua_pushlstring(L_, key.data(), key.size());
            if (auto fieldNumber = std::get_if<int>(&value))
                lua_pushinteger(L_, *fieldNumber);
            else {
                const std::string& fieldText = std::get<std::string>(value);
                lua_pushlstring(L_, fieldText.data(), fieldText.size());
            }
            lua_rawset(L_, -3);
        }
    } else {
        lua_pushnil(L_);
    }
}

bool LuaSandbox::prepareCall(std::string_view function, std::span<const LuaArgument> arguments)
{
    lastError_.clear();
    if (!L_ || !pushGlobalFunction(function)) {
        lastError_ = "no function " + std::string(function);
        return false;
    }
    if (!lua_checkstack(L_, static_cast<int>(arguments.size()) + 1)) {
        lua_pop(L_, 1);
        lastError_ = "too many arguments";
        return false;
    }
    for (const LuaArgument& argument : arguments) pushArgument(argument);
    return true;
}

bool LuaSandbox::call(std::string_view function, std::span<const LuaArgument> arguments)
{
    return prepareCall(function, arguments) && protectedCall(static_cast<int>(arguments.size()), 0);
}

std::optional<int> LuaSandbox::callForInteger(std::string_view function, std::span<const LuaArgument> arguments)
{
    if (!prepareCall(function, arguments) || !protectedCall(static_cast<int>(arguments.size()), 1))
        return std::nullopt;
    std::optional<int> result;
    if (lua_type(L_, -1) == LUA_TNUMBER)
        result = toInt32(lua_tonumber(L_, -1));
    else
        lastError_ = "result is not a number";
    lua_pop(L_, 1);
    return result;
}

LuaFields LuaSandbox::globalTable(std::string_view name, std::initializer_list<std::string_view> keys) const
{
    LuaFields fields;
    if (!L_) return fields;
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, LUA_GLOBALSINDEX);
    if (lua_type(L_, -1) == LUA_TTABLE) {
        fields.markExists();
        for (std::string_view key : keys) {
            lua_pushlstring(L_, key.data(), key.size());
            lua_rawget(L_, -2);
            if (lua_type(L_, -1) == LUA_TNUMBER) {
                fields.setNumber(std::string(key), lua_tonumber(L_, -1));
            } else if (lua_type(L_, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(L_, -1, &length);
                fields.setString(std::string(key), std::string(text, length));
            }
            lua_pop(L_, 1);
        }
    }
    lua_pop(L_, 1);
    return fields;
}

} // namespace engine
