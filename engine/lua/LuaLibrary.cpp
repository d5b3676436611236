#include "engine/lua/LuaLibrary.h"

#include "engine/lua/LuaSandbox.h"

#include <lua.hpp>

#include <cmath>
#include <string_view>

namespace engine {

namespace {

// Registry keys of the shared base functions and of the pristine library tables.
const char kBaseKey = 0;
const char kTablesKey = 0;

// Globals of the base library that reach files, load code, change environments or only
// write to the console.
constexpr const char* kRemovedGlobals[] = {
    "dofile", "loadfile", "load", "loadstring", "require", "module",
    "getfenv", "setfenv", "collectgarbage", "newproxy", "gcinfo", "print",
};

// Library tables every environment gets a copy of, so no script changes another's.
constexpr const char* kTables[] = {"string", "table", "math", "coroutine"};

// Calls upvalue 1 with the arguments, for wrappers that check before or after.
int callOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Backtracking over a subject of n characters with q quantifiers (or balances) may take about
// n^(q+1) steps of the pattern's length, all inside one C call; refuse what could take longer
// than a moment, and long patterns that would exhaust the C stack through the recursion.
int guardedPattern(lua_State* L)
{
    LuaSandbox::of(L)->checkDeadline(L);
    const ScriptLimits& limits = LuaSandbox::of(L)->limits();
    size_t subjectLength = 0, patternLength = 0;
    luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    if (patternLength > limits.patternBytes) return luaL_error(L, "pattern too complex: too long");
    if (subjectLength > limits.patternSubjectBytes) return luaL_error(L, "subject too long for a pattern");
    // string.find with its "plain" argument compares the text at every place.
    const bool plainFind = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
    int repeats = 0;
    if (!plainFind) {
        for (size_t i = 0; i < patternLength; ++i) {
            if (pattern[i] == '%') {
                if (i + 1 < patternLength && pattern[i + 1] == 'b') ++repeats;
                ++i;
            } else if (pattern[i] == '*' || pattern[i] == '+' || pattern[i] == '-' || pattern[i] == '?') {
                ++repeats;
            }
        }
    }
    const double work = static_cast<double>(patternLength + 1) * std::pow(static_cast<double>(subjectLength) + 1, repeats + 1);
    if (work > limits.patternWork) return luaL_error(L, "pattern too complex for its subject");
    return callOriginal(L);
}

int guardedRep(lua_State* L)
{
    size_t length = 0;
    luaL_checklstring(L, 1, &length);
    const lua_Number count = luaL_checknumber(L, 2);
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    LuaSandbox::of(L)->checkDeadline(L);
    if (static_cast<lua_Number>(length) * count > static_cast<lua_Number>(LuaSandbox::of(L)->limits().memoryBytes))
        return luaL_error(L, "resulting string too large");
    return callOriginal(L);
}

int guardedSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    LuaSandbox::of(L)->checkDeadline(L);
    if (lua_objlen(L, 1) > LuaSandbox::of(L)->limits().sortElements) return luaL_error(L, "table too large to sort");
    return callOriginal(L);
}

// A caught error of a run that has been cut off is raised again, so the script cannot go on.
int guardedPcall(lua_State* L)
{
    luaL_checkany(L, 1);
    const int results = callOriginal(L);
    LuaSandbox::of(L)->throwIfCutOff(L);
    return results;
}

// The handler is skipped once the run is cut off: it would run inside the count hook, where
// no hook stops it.
int xpcallHandler(lua_State* L)
{
    if (LuaSandbox::of(L)->isCutOff()) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int guardedXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, xpcallHandler, 1);
    const int results = callOriginal(L);
    LuaSandbox::of(L)->throwIfCutOff(L);
    return results;
}

int guardedResume(lua_State* L)
{
    lua_State* thread = lua_tothread(L, 1);
    luaL_argcheck(L, thread, 1, "coroutine expected");
    return LuaSandbox::of(L)->resumeThread(L, thread);
}

// The function coroutine.wrap returns: resumes through the guard, raises the coroutine's error.
int wrappedCoroutine(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return lua_gettop(L) - 1;
}

int guardedWrap(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_State* thread = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, thread, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, wrappedCoroutine, 2);
    return 1;
}

void wrapField(lua_State* L, const char* name, lua_CFunction guard, int extraUpvalues = 0)
{
    // Stack: library table, then the extra upvalues.
    lua_getfield(L, -1 - extraUpvalues, name);
    if (extraUpvalues) lua_insert(L, -1 - extraUpvalues);
    lua_pushcclosure(L, guard, 1 + extraUpvalues);
    lua_setfield(L, -2, name);
}

void removeField(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setfield(L, -2, name);
}

} // namespace

int openScriptLibrary(lua_State* L)
{
    const lua_CFunction openers[] = {luaopen_base, luaopen_string, luaopen_table, luaopen_math};
    for (lua_CFunction opener : openers) {
        lua_pushcfunction(L, opener);
        lua_pushstring(L, "");
        lua_call(L, 1, 0);
    }

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (const char* name : kRemovedGlobals) removeField(L, name);
    wrapField(L, "pcall", guardedPcall);
    wrapField(L, "xpcall", guardedXpcall);
    lua_pop(L, 1);

    // The string methods use this very table (the string metatable's __index), so the guards
    // and removals here hold for ("").find as well. dump would hand out bytecode; gfind is an
    // unguarded alias of gmatch.
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    removeField(L, "dump");
    removeField(L, "gfind");
    wrapField(L, "rep", guardedRep);
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_pushboolean(L, std::string_view(name) == "find");
        wrapField(L, name, guardedPattern, 1);
    }
    lua_pop(L, 1);

    lua_getfield(L, LUA_GLOBALSINDEX, "table");
    removeField(L, "foreach");
    removeField(L, "foreachi");
    wrapField(L, "sort", guardedSort);
    lua_pop(L, 1);

    // Both run coroutines through the one guarded resume (upvalue: the library's own).
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    wrapField(L, "resume", guardedResume);
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, guardedWrap, 1);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);

    // Hide the string metatable so scripts cannot rewire methods of every string.
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1)) {
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // The shared part holds functions and plain values only: nothing a script could change.
    lua_pushlightuserdata(L, const_cast<char*>(&kBaseKey));
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kTablesKey));
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        const int type = lua_type(L, -1);
        if (type == LUA_TTABLE) {
            bool kept = false;
            for (const char* name : kTables)
                kept = kept || (lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == name);
            if (kept) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -4);
            } else {
                lua_pop(L, 1);
            }
        } else {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -6);
        }
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

void pushScriptEnvironment(lua_State* L)
{
    lua_newtable(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kTablesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Stack: env, tables, name, library table → env[name] = a copy.
        lua_newtable(L);
        lua_pushnil(L);
        while (lua_next(L, -3)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");

    lua_createtable(L, 0, 2);
    lua_pushlightuserdata(L, const_cast<char*>(&kBaseKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setfield(L, -2, "__index");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

} // namespace engine
