#pragma once

#include "engine/lua/LuaValues.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct lua_State;
struct lua_Debug;

namespace engine {

// The interpreter for enemy scripts that arrive from the server. The code is untrusted, so the
// state offers only computation (base without loaders or environment access, string without
// dump, table, math), refuses precompiled chunks, and runs every load and call protected,
// under an instruction budget and a memory cap. Failures come back as false or none, never
// as a crash. All enemies share one state: the chunk run last defines the hooks for all.
class LuaSandbox {
public:
    struct Limits {
        size_t memoryBytes = 16u << 20;
        // Per load or call; the count hook checks it every `hookInterval` instructions.
        long long instructionsPerCall = 20'000'000;
        int hookInterval = 1000;
    };

    // The one state of the program's enemy scripts.
    static LuaSandbox& shared();

    LuaSandbox() : LuaSandbox(Limits{}) {}
    explicit LuaSandbox(Limits limits);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // Loads and runs a text chunk. False (with lastError) when it does not parse, is
    // precompiled, fails, or runs out of instructions or memory: the enemy stays unscripted.
    bool runChunk(std::string_view source, std::string_view chunkName = "enemy");

    bool hasFunction(std::string_view name) const;

    // Calls a global function with no results; false when it is missing or fails.
    bool call(std::string_view function, std::span<const LuaArgument> arguments);
    // Calls a global function for one result; none when the call fails or the result is not
    // a number. Numbers are truncated to 32 bits with saturation.
    std::optional<int> callForInteger(std::string_view function, std::span<const LuaArgument> arguments);

    // The named integer and text fields of a global table, read raw; exists() is false when
    // the global is not a table.
    LuaFields globalTable(std::string_view name, std::initializer_list<std::string_view> keys) const;

    const std::string& lastError() const { return lastError_; }
    size_t memoryInUse() const { return used_; }
    const Limits& limits() const { return limits_; }

    // Drops every script and starts a fresh state.
    void reset();

private:
    static void* allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static void countHook(lua_State* L, lua_Debug* debug);
    static int stringRep(lua_State* L);

    void open();
    void close();
    bool pushGlobalFunction(std::string_view name) const;
    // Pushes the function and its arguments; false (stack unchanged) when it is missing.
    bool prepareCall(std::string_view function, std::span<const LuaArgument> arguments);
    void pushArgument(const LuaArgument& argument);
    // Runs the function below `argumentCount` arguments under the bounds; on failure the stack
    // is back to `base` and lastError is set.
    bool protectedCall(int argumentCount, int resultCount);
    void afterFailure();

    Limits limits_;
    lua_State* L_ = nullptr;
    size_t used_ = 0;
    // The cap applies only while script code runs, so the host's own pushes and reads
    // between calls cannot fail for memory.
    bool capActive_ = false;
    long long instructionsLeft_ = 0;
    bool budgetExhausted_ = false;
    std::string lastError_;
};

} // namespace engine
