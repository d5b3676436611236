// Bytes as an enemy's chunk, loaded into the one state all enemies share and then called as
// the battle calls it. Whatever the chunk does, each load and call must end within its bounds
// and the next enemy must still work; either failing aborts, so the fuzzer reports it.
#include "engine/lua/LuaSandbox.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace engine;

namespace {

// Far above any bound (the deadline is 50 ms), so only a run that escapes them trips it, even
// in a sanitizer build on a busy machine.
constexpr auto kEscaped = std::chrono::seconds(2);

std::chrono::steady_clock::duration worst{};

LuaSandbox& sandbox()
{
    // The bounds of the game, except a smaller instruction budget so that loops, the common
    // case among generated chunks, end sooner; the deadline and memory cap are the game's.
    static LuaSandbox lua([] {
        ScriptLimits limits;
        limits.instructionsPerCall = 1'000'000;
        return limits;
    }());
    // Cut-offs are what most generated chunks end in; the line about each would flood the run.
    static const bool quiet = (lua.setLog([](const std::string&) {}), true);
    (void)quiet;
    return lua;
}

LuaTable fighter(int attribute)
{
    return LuaTable().set("fullHp", 300).set("hp", 120).set("attribute", attribute).set("attack", 40).set("pos", 32);
}

void reportWorst()
{
    std::fprintf(stderr, "enemy script fuzz: worst input took %.1f ms\n",
                 std::chrono::duration<double, std::milli>(worst).count());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = (std::atexit(reportWorst), true);
    (void)once;
    LuaSandbox& lua = sandbox();
    const auto start = std::chrono::steady_clock::now();
    if (lua.runChunk(std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::vector<LuaArgument> attack(12);
        attack[0] = fighter(1);
        attack[5] = fighter(4);
        attack[10] = 3;
        attack[11] = fighter(4);
        lua.call("attack", attack);
        lua.globalTable("ret", {"type", "target", "point", "turn", "file", "motion", "effect"});
        const std::vector<LuaArgument> damege = {LuaTable().set("damege", 10).set("attribute", 2), fighter(4)};
        lua.callForInteger("damege", damege);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    if (took > worst) worst = took;
    if (took > kEscaped || lua.memoryInUse() > lua.limits().memoryBytes) {
        std::fprintf(stderr, "escaped its bounds: %.1f ms, %zu bytes\n",
                     std::chrono::duration<double, std::milli>(took).count(), lua.memoryInUse());
        std::abort();
    }
    const std::vector<LuaArgument> blow = {LuaTable().set("damege", 17).set("attribute", 2), fighter(4)};
    if (!lua.runChunk("function damege(blow) return blow.damege end") || lua.callForInteger("damege", blow) != 17) {
        std::fprintf(stderr, "the next enemy broke: %s\n", lua.lastError().c_str());
        std::abort();
    }
    return 0;
}
