#include "engine/lua/LuaSandbox.h"
#include "tests/support/EscapeScripts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace engine;

namespace {

// An ordinary enemy: a damage rule and an attack that looks over the party, plus one that
// computes for a while, so the hook runs many times within one call.
const char* kEnemy = R"lua(
function damege(blow, target)
    if blow.damegeType == "poison" then return 1 end
    return math.floor(blow.damege * 1.5) + target.attribute
end
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
    local mask, weakest = 0, nil
    for i, p in ipairs({p1, p2, p3, p4, p5}) do
        if p and (not weakest or p.hp < weakest.hp) then weakest, mask = p, 2 ^ (i - 1) end
    end
    ret = { type = turn % 3 == 0 and 1 or 999, target = mask, point = me.attack + turn, turn = 2, effect = "EF_" .. me.pos }
end
function plan(blow)
    local best = 0
    for i = 1, 20000 do best = math.max(best, (i * 7919 + blow.damege) % 1009) end
    return best
end
)lua";

LuaTable fighter(int hp)
{
    return LuaTable().set("fullHp", 300).set("hp", hp).set("attribute", 2).set("attack", 40).set("pos", 32);
}

// The least of the repetitions: on a shared machine the others mostly measure the neighbours.
double least(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// With and without the deadline (and the heap-scaled hook interval that goes with it).
LuaSandbox::Limits limitsFor(bool timed)
{
    LuaSandbox::Limits limits;
    if (!timed) {
        limits.deadline = std::chrono::milliseconds(0);
        limits.workBytesPerCheck = 0;
    }
    return limits;
}

void BM_DamegeHook(benchmark::State& state)
{
    LuaSandbox lua(limitsFor(state.range(0)));
    lua.runChunk(kEnemy);
    const std::vector<LuaArgument> arguments = {LuaTable().set("damege", 10).set("attribute", 2), fighter(120)};
    for (auto _ : state) benchmark::DoNotOptimize(lua.callForInteger("damege", arguments));
}
BENCHMARK(BM_DamegeHook)->ArgName("deadline")->Arg(0)->Arg(1)->ComputeStatistics("min", least);

void BM_AttackHook(benchmark::State& state)
{
    LuaSandbox lua(limitsFor(state.range(0)));
    lua.runChunk(kEnemy);
    std::vector<LuaArgument> arguments(12);
    for (int i = 0; i < 5; ++i) arguments[i] = fighter(50 + i * 30);
    arguments[5] = fighter(300);
    arguments[10] = 3;
    arguments[11] = fighter(300);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lua.call("attack", arguments));
        benchmark::DoNotOptimize(lua.globalTable("ret", {"type", "target", "point", "turn", "motion", "effect"}));
    }
}
BENCHMARK(BM_AttackHook)->ArgName("deadline")->Arg(0)->Arg(1)->ComputeStatistics("min", least);

void BM_ComputingHook(benchmark::State& state)
{
    LuaSandbox lua(limitsFor(state.range(0)));
    lua.runChunk(kEnemy);
    const std::vector<LuaArgument> arguments = {LuaTable().set("damege", 10)};
    for (auto _ : state) benchmark::DoNotOptimize(lua.callForInteger("plan", arguments));
}
BENCHMARK(BM_ComputingHook)->ArgName("deadline")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", least);

// One hostile chunk from its load until the next enemy works, at the default bounds; the
// counter is the slowest of the iterations.
void runEscape(benchmark::State& state, const testsupport::EscapeScript& script)
{
    LuaSandbox lua;
    lua.setLog([](const std::string&) {});
    const std::vector<LuaArgument> blow = {LuaTable().set("damege", 17).set("attribute", 2), fighter(120)};
    std::vector<LuaArgument> party(12);
    party[0] = fighter(100);
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (lua.runChunk(script.source)) lua.call("attack", party);
        lua.runChunk(testsupport::kLibraryUsingEnemy);
        benchmark::DoNotOptimize(lua.callForInteger("damege", blow));
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}

const bool kEscapesRegistered = [] {
    for (const testsupport::EscapeScript& script : testsupport::escapeScripts())
        benchmark::RegisterBenchmark((std::string("BM_Escape/") + script.name).c_str(), runEscape, script)
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
