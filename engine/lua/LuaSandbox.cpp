#include "engine/lua/LuaSandbox.h"

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Value.h"
#include "engine/lua/LuaLibrary.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace engine {

namespace {

constexpr const char* kInstructionsText = "instruction budget exceeded";
constexpr const char* kDeadlineText = "time limit exceeded";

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

// The deadline is tens of milliseconds, so the coarse clock (a few ms steps) serves, and it
// costs a fraction of the precise one on the many small hook calls of a battle.
std::chrono::nanoseconds now()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
#else
    return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

} // namespace

LuaSandbox& LuaSandbox::shared()
{
    static LuaSandbox sandbox([] {
        Limits limits;
        if (Settings::shared().luaDeadlineMs > 0) limits.deadline = std::chrono::milliseconds(Settings::shared().luaDeadlineMs);
        return limits;
    }());
    return sandbox;
}

LuaSandbox* LuaSandbox::of(lua_State* L)
{
    void* self = nullptr;
    lua_getallocf(L, &self);
    return static_cast<LuaSandbox*>(self);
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
    environment_ = LUA_NOREF;
    environmentName_.clear();
    L_ = lua_newstate(&LuaSandbox::allocate, this);
    if (!L_) return;
    if (lua_cpcall(L_, openScriptLibrary, nullptr) != 0) close();
    libraryBytes_ = used_;
}

void LuaSandbox::close()
{
    if (L_) lua_close(L_);
    L_ = nullptr;
    running_ = nullptr;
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
    if (self->capActive_ && self->used_ > self->tightenAbove_) self->tightenHook();
    return grown;
}

int LuaSandbox::intervalForHeap() const
{
    if (cutOff_ != Bound::None) return 1;
    if (limits_.workBytesPerCheck == 0) return limits_.hookInterval;
    // What one instruction may touch is what scripts made, not the library beneath them.
    const size_t made = used_ > libraryBytes_ ? used_ - libraryBytes_ : 0;
    const size_t interval = limits_.workBytesPerCheck / std::max<size_t>(made, 1);
    return static_cast<int>(std::clamp<size_t>(interval, 1, static_cast<size_t>(limits_.hookInterval)));
}

void LuaSandbox::hookThread(lua_State* thread)
{
    if (lua_gethook(thread) != &LuaSandbox::countHook || lua_gethookcount(thread) != interval_)
        lua_sethook(thread, &LuaSandbox::countHook, LUA_MASKCOUNT, interval_);
}

void LuaSandbox::tightenHook()
{
    // Called when the heap has doubled within one hook interval: the running thread checks
    // sooner from now on. Setting a hook restarts its count, so this happens only a few times
    // as the heap grows, never on every allocation.
    interval_ = intervalForHeap();
    tightenAbove_ = limits_.workBytesPerCheck == 0 || interval_ == 1
                        ? SIZE_MAX
                        : libraryBytes_ + 2 * (limits_.workBytesPerCheck / static_cast<size_t>(interval_));
    if (running_) hookThread(running_);
}

void LuaSandbox::countHook(lua_State* L, lua_Debug*)
{
    LuaSandbox* self = of(L);
    if (!self->capActive_) return;
    if (self->cutOff_ == Bound::None) {
        self->instructionsLeft_ -= lua_gethookcount(L);
        if (self->instructionsLeft_ <= 0)
            self->cutOff_ = Bound::Instructions;
        else if (self->limits_.deadline.count() > 0 && now() >= self->deadline_)
            self->cutOff_ = Bound::Deadline;
        if (self->cutOff_ == Bound::None) {
            // The heap may have shrunk since the interval was set.
            const int interval = self->intervalForHeap();
            if (interval != self->interval_) self->tightenHook();
            return;
        }
        self->cutOff(self->cutOff_);
    }
    self->throwIfCutOff(L);
}

void LuaSandbox::cutOff(Bound bound)
{
    // From now on every instruction of any thread fails, and catching functions pass the
    // error on, so nothing of the script runs on in the frame or thread that caught it.
    cutOff_ = bound;
    tightenHook();
    hookThread(L_);
}

void LuaSandbox::checkDeadline(lua_State* L)
{
    if (capActive_ && cutOff_ == Bound::None && limits_.deadline.count() > 0 &&
        now() >= deadline_)
        cutOff(Bound::Deadline);
    throwIfCutOff(L);
}

void LuaSandbox::throwIfCutOff(lua_State* L) const
{
    if (cutOff_ == Bound::Instructions) luaL_error(L, kInstructionsText);
    if (cutOff_ == Bound::Deadline) luaL_error(L, kDeadlineText);
}

int LuaSandbox::resumeThread(lua_State* L, lua_State* thread)
{
    throwIfCutOff(L);
    // A coroutine made in an earlier run, or before the heap grew, has a stale hook.
    hookThread(thread);
    lua_State* resumer = running_;
    running_ = thread;
    // The library's own resume, an upvalue of the guard that called here.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    running_ = resumer;
    if (status != 0) return lua_error(L);
    throwIfCutOff(L);
    return lua_gettop(L);
}

void LuaSandbox::logCutOff(std::string_view where) const
{
    const std::string line = "lua: script of " + environmentName_ + " cut off in " + std::string(where) + ": " + lastError_;
    if (log_) log_(line);
    else logLine(line);
}

bool LuaSandbox::protectedCall(int argumentCount, int resultCount)
{
    const int base = lua_gettop(L_) - argumentCount - 1;
    instructionsLeft_ = limits_.instructionsPerCall;
    if (limits_.deadline.count() > 0) deadline_ = now() + limits_.deadline;
    cutOff_ = Bound::None;
    running_ = L_;
    capActive_ = true;
    tightenHook();
    const int status = lua_pcall(L_, argumentCount, resultCount, 0);
    capActive_ = false;
    running_ = nullptr;
    lua_sethook(L_, nullptr, 0, 0);
    if (status == 0 && cutOff_ == Bound::None) return true;
    if (cutOff_ == Bound::Instructions) lastError_ = kInstructionsText;
    else if (cutOff_ == Bound::Deadline) lastError_ = kDeadlineText;
    else lastError_ = errorText(L_, status);
    lua_settop(L_, base);
    afterFailure();
    return false;
}

void LuaSandbox::afterFailure()
{
    // What a failed run left is garbage now; should the state still hold half the cap,
    // every later script would fail too, so start over.
    lua_gc(L_, LUA_GCCOLLECT, 0);
    if (used_ > limits_.memoryBytes / 2) reset();
}

bool LuaSandbox::keepsLittle()
{
    if (!L_ || used_ <= limits_.retainedBytes) return true;
    lua_gc(L_, LUA_GCCOLLECT, 0);
    return used_ <= limits_.retainedBytes;
}

void LuaSandbox::adoptEnvironment(int reference, std::string_view name)
{
    luaL_unref(L_, LUA_REGISTRYINDEX, environment_);
    environment_ = reference;
    environmentName_ = name;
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
    pushScriptEnvironment(L_);
    lua_pushvalue(L_, -1);
    lua_setfenv(L_, -3);
    lua_insert(L_, -2);
    const std::string previousName = std::exchange(environmentName_, std::string(chunkName));
    if (!protectedCall(0, 0)) {
        if (cutOff_ != Bound::None) logCutOff("its load");
        environmentName_ = previousName;
        if (L_) lua_settop(L_, base);
        return false;
    }
    // The chunk run last defines the hooks, so what the one before kept is let go here, and
    // only what this one keeps counts.
    adoptEnvironment(luaL_ref(L_, LUA_REGISTRYINDEX), chunkName);
    if (!keepsLittle()) {
        lastError_ = "script keeps too much memory";
        logCutOff("its load");
        adoptEnvironment(LUA_NOREF, chunkName);
        lua_gc(L_, LUA_GCCOLLECT, 0);
        return false;
    }
    return true;
}

bool LuaSandbox::pushGlobalFunction(std::string_view name) const
{
    if (environment_ == LUA_NOREF || environment_ == LUA_REFNIL) return false;
    // Raw access: a script may put metamethods on its globals that must not run unbounded.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, environment_);
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, -2);
    lua_remove(L_, -2);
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

bool LuaSandbox::finishCall(std::string_view function, bool succeeded, int resultCount)
{
    // A script that hoards memory between calls, finished or cut off, would starve the next
    // one: it goes.
    const bool hoards = !keepsLittle();
    if (hoards) {
        if (succeeded) lua_pop(L_, resultCount);
        lastError_ = succeeded || cutOff_ == Bound::None ? "script keeps too much memory"
                                                         : lastError_ + ", and the script keeps too much memory";
        adoptEnvironment(LUA_NOREF, std::string(environmentName_));
        lua_gc(L_, LUA_GCCOLLECT, 0);
    }
    if (hoards || (!succeeded && cutOff_ != Bound::None)) logCutOff(function);
    return succeeded && !hoards;
}

bool LuaSandbox::call(std::string_view function, std::span<const LuaArgument> arguments)
{
    if (!prepareCall(function, arguments)) return false;
    return finishCall(function, protectedCall(static_cast<int>(arguments.size()), 0), 0);
}

std::optional<int> LuaSandbox::callForInteger(std::string_view function, std::span<const LuaArgument> arguments)
{
    if (!prepareCall(function, arguments) ||
        !finishCall(function, protectedCall(static_cast<int>(arguments.size()), 1), 1))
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
    if (!L_ || environment_ == LUA_NOREF) return fields;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, environment_);
    lua_pushlstring(L_, name.data(), name.size());
    lua_rawget(L_, -2);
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
    lua_pop(L_, 2);
    return fields;
}

} // namespace engine
