#pragma once

struct lua_State;

namespace engine {

// The library enemy scripts see, built once per state (run it with lua_cpcall): base, string,
// table and math without what reaches files, loads code, changes environments or runs
// unbounded in C, and with catching functions and coroutines that keep a cut-off run ended.
int openScriptLibrary(lua_State* L);

// Pushes a fresh environment for one chunk: its own copies of the library tables and _G, over
// the shared base functions through a metatable the script cannot read or change.
void pushScriptEnvironment(lua_State* L);

} // namespace engine
