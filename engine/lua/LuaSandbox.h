#pragma once

#include "engine/lua/LuaValues.h"
#include "engine/lua/ScriptLimits.h"

#include <chrono>
#include <cstddef>
#include <functional>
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
// under an instruction budget, a wall-clock deadline and a memory cap. Once a run has spent
// its budget or time, nothing of the script runs again in that run: catching functions and
// coroutines pass the error on. Failures come back as false or none, never as a crash.
// All enemies share one state; each chunk runs in an environment of its own over the
// library, and the chunk loaded last defines the hooks for all.
class LuaSandbox {
public:
    using Limits = ScriptLimits;

    // The one state of the program's enemy scripts, with the deadline of the settings.
    static LuaSandbox& shared();

    LuaSandbox() : LuaSandbox(Limits{}) {}
    explicit LuaSandbox(Limits limits);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    // Loads and runs a text chunk in a fresh environment, which then holds the hooks. False
    // (with lastError) when it does not parse, is precompiled, fails, runs out of
    // instructions, time or memory, or keeps too much memory: the enemy stays unscripted.
    bool runChunk(std::string_view source, std::string_view chunkName = "enemy");

    // Globals below are those of the chunk loaded last.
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

    // Where the one line about a cut-off script goes (which enemy, which bound); the program's
    // log (engine/Log.h) unless replaced.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // What the hook and the library guards need; not for callers.
    enum class Bound { None, Instructions, Deadline };
    static LuaSandbox* of(lua_State* L);
    bool isCutOff() const { return cutOff_ != Bound::None; }
    // Raises the bound's error when the run has been cut off.
    void throwIfCutOff(lua_State* L) const;
    // For library functions whose work in C does not grow with the heap: checks the clock
    // before each call rather than every so many instructions.
    void checkDeadline(lua_State* L);
    // Runs the resume of `thread` with the current hook, as the running thread.
    int resumeThread(lua_State* L, lua_State* thread);

private:
    static void* allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static void countHook(lua_State* L, lua_Debug* debug);

    void open();
    void close();
    // The hook interval for the heap as it is now; tightenHook applies it to the running thread.
    int intervalForHeap() const;
    void tightenHook();
    void hookThread(lua_State* thread);
    void logCutOff(std::string_view where) const;
    void cutOff(Bound bound);
    // Replaces the environment whose hooks are called; LUA_NOREF for none.
    void adoptEnvironment(int reference, std::string_view name);
    // True when what the script keeps fits the retained bound (after a collection).
    bool keepsLittle();
    // Pushes the hook environment's raw field; false (stack unchanged) when it is no function.
    bool pushGlobalFunction(std::string_view name) const;
    // Pushes the function and its arguments; false (stack unchanged) when it is missing.
    bool prepareCall(std::string_view function, std::span<const LuaArgument> arguments);
    void pushArgument(const LuaArgument& argument);
    // Runs the function below `argumentCount` arguments under the bounds; on failure the stack
    // is back to `base` and lastError is set.
    bool protectedCall(int argumentCount, int resultCount);
    // Logs a cut-off call and drops a script that keeps too much; `resultCount` results are
    // on the stack after a successful call.
    bool finishCall(std::string_view function, bool succeeded, int resultCount);
    void afterFailure();

    Limits limits_;
    lua_State* L_ = nullptr;
    size_t used_ = 0;
    size_t libraryBytes_ = 0;
    // The cap applies only while script code runs, so the host's own pushes and reads
    // between calls cannot fail for memory.
    bool capActive_ = false;
    long long instructionsLeft_ = 0;
    std::chrono::nanoseconds deadline_{};
    Bound cutOff_ = Bound::None;
    // The thread running script code, whose hook the allocator tightens as the heap grows.
    lua_State* running_ = nullptr;
    int interval_ = 1000;
    size_t tightenAbove_ = 0;
    int environment_ = -2; // LUA_NOREF
    std::string environmentName_;
    std::string lastError_;
    std::function<void(const std::string&)> log_;
};

} // namespace engine
