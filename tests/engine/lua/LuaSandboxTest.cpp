/*
 * Runs enemy scripts through LuaSandbox and checks both sides of the bargain: hostile scripts are
 * stopped by a bound or a missing library, and ordinary hooks still get their arguments and return
 * their results. The usual path is runChunk to define global functions, then call or
 * callForInteger to run one, then globalTable to read the table that attack leaves in the global
 * "ret". Since hooks live in the state's globals, a later chunk in the same sandbox replaces
 * earlier ones, and many tests rely on that order. Failures are reported by return value, with the
 * reason in lastError.
 */
#include "engine/lua/LuaSandbox.h"
#include "tests/support/EscapeScripts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Small bounds keep the hostile cases fast; the shared state uses larger ones.
LuaSandbox::Limits testLimits()
{
    // Limits that are not set here, such as retainedBytes, keep their defaults.
    LuaSandbox::Limits limits;
    // 4u << 20 is 4 MiB, small enough for the memory bombs to hit it quickly.
    limits.memoryBytes = 4u << 20;
    limits.instructionsPerCall = 2'000'000;
    // These cases are about the other bounds; the time bound has its own table.
    limits.deadline = std::chrono::seconds(10);
    return limits;
}

// The hooks that the helpers below feed. With damegeArguments(10), damege returns 10 * 2 + 4 = 24.
// In attack, each of the first three slots that is not nil adds its own bit to mask, so the target
// value shows which slots arrived filled. The field names must match the keys set in the argument
// tables, including the spelling "damege".
const char* kGoodScript = R"(
function damege(blow, target)
    if blow.damegeType == "poison" then return 1 end
    return blow.damege * 2 + target.attribute
end
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
    local mask = 0
    if p1 then mask = mask + 1 end
    if p2 then mask = mask + 2 end
    if p3 then mask = mask + 4 end
    ret = { type = 999, target = mask, point = me.attack + turn, turn = 2, effect = "EF_" .. me.pos }
end
)";

// Builds the twelve arguments in the order of attack's parameters: 0 to 4 are p1 to p5, 5 to 9 are
// e1 to e5, 10 is turn and 11 is me. Slots left as default LuaArgument values reach the script as
// nil, so positions after a gap do not move up.
std::vector<LuaArgument> attackArguments(bool secondSlotFilled)
{
    std::vector<LuaArgument> arguments(12);
    arguments[0] = LuaTable().set("fullHp", 100).set("hp", 50).set("attribute", 1);
    if (secondSlotFilled) arguments[1] = LuaTable().set("fullHp", 80).set("hp", 80).set("attribute", 2);
    arguments[5] = LuaTable().set("fullHp", 300).set("hp", 300).set("attribute", 4);
    arguments[10] = 3;
    arguments[11] = LuaTable().set("fullHp", 300).set("hp", 300).set("attribute", 4).set("attack", 40).set("pos", 32);
    return arguments;
}

// Gives the blow first and the target second. The blow carries no damegeType, so the poison branch
// of kGoodScript is not taken.
std::vector<LuaArgument> damegeArguments(int damage)
{
    return {LuaTable().set("damege", damage).set("attribute", 2),
            LuaTable().set("fullHp", 300).set("hp", 120).set("attribute", 4).set("attack", 40)};
}

// The state still serves a well-behaved script after whatever came before.
void expectGameGoesOn(LuaSandbox& lua)
{
    // In a void helper a failed ASSERT leaves only the helper, so the caller's loop still goes on
    // to its next case.
    ASSERT_TRUE(lua.runChunk(kGoodScript)) << lua.lastError();
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(10)), 24);
}

} // namespace

// Each hostile script ends within its bound, with the load refused (the enemy stays
// unscripted) or the hook call failed, and the same state keeps working afterwards.
TEST(LuaSandbox, HostileScriptsEndWithinTheirBounds)
{
    // Load means that runChunk itself must fail; Call means that the chunk must load and only
    // running attack fails.
    enum Phase { Load, Call };
    struct Case {
        const char* name;
        std::string source;
        Phase failsAt;
        const char* error;
    };
    // The os.execute and io.open cases would create this file if they got through. A leftover from
    // an earlier run would look like such a success, so it is removed before the cases start.
    const std::string marker = (std::filesystem::temp_directory_path() / "gdt_lua_marker").string();
    std::filesystem::remove(marker);
    // The error column holds a fragment that must occur in lastError, not the whole message. The
    // bytecode case passes its length of 12 explicitly because the bytes include zeros, at which a
    // plain C string would end.
    const std::vector<Case> cases = {
        {"endless loop while loading", "while true do end", Load, "instruction budget"},
        {"endless loop in the hook", "function attack() while true do end end", Call, "instruction budget"},
        {"loop that catches the budget error", "function attack() while true do pcall(function() while true do end end) end end", Call, "instruction budget"},
        {"loop inside a coroutine", "function attack() while true do coroutine.resume(coroutine.create(function() while true do end end)) end end", Call, "instruction budget"},
        {"deep recursion", "local function f(n) return 1 + f(n + 1) end function attack() f(1) end", Call, "stack overflow"},
        {"memory bomb", "local t = {} for i = 1, 1e9 do t[i] = {} end", Load, "not enough memory"},
        {"memory bomb kept in a global", "hoard = {} for i = 1, 1e9 do hoard[i] = {} end", Load, "not enough memory"},
        {"doubling string", "function attack() local s = 'x' while true do s = s .. s end end", Call, "not enough memory"},
        {"huge string.rep", "function attack() local s = ('x'):rep(1e12) end", Call, "too large"},
        {"backtracking pattern", "function attack() local s = ('a'):rep(40) return s:find(('a*'):rep(40) .. 'b') end", Call, "too complex"},
        {"backtracking gsub", "function attack() return ('a'):rep(5000):gsub('a-a-a-b', '', 1) end", Call, "too complex"},
        {"pattern deep enough to exhaust the C stack", "function attack() return ('a'):find(('a?'):rep(100000)) end", Call, "too complex"},
        {"os.execute", "os.execute('touch " + marker + "')", Load, "os"},
        {"io.open", "io.open('" + marker + "', 'w'):write('x')", Load, "io"},
        {"require", "require('os')", Load, "require"},
        {"loadstring", "loadstring('x = 1')()", Load, "loadstring"},
        {"dofile", "dofile('/etc/passwd')", Load, "dofile"},
        {"setfenv", "setfenv(1, {})", Load, "setfenv"},
        {"string.dump", "string.dump(function() end)", Load, "dump"},
        {"dump through a string method", "local f = ('').dump(print)", Load, "dump"},
        {"string metatable", "getmetatable('').__index.x = 1", Load, "index"},
        {"debug library", "debug.sethook()", Load, "debug"},
        {"bytecode", std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12), Load, "precompiled"},
        {"syntax error", "function attack( end", Load, "enemy:1"},
        {"runtime error while loading", "local x = nil + 1", Load, "arithmetic"},
        {"runtime error in the hook", "function attack() error('boom') end", Call, "boom"},
        {"error object that is a table", "function attack() error({}) end", Call, "not a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh state, so one script's leftovers cannot decide the next case; the
        // recovery check at the end of the loop uses this same state on purpose.
        LuaSandbox lua(testLimits());
        const bool loaded = lua.runChunk(c.source);
        if (c.failsAt == Load) {
            EXPECT_FALSE(loaded);
        } else {
            ASSERT_TRUE(loaded) << lua.lastError();
            EXPECT_FALSE(lua.call("attack", attackArguments(true)));
        }
        EXPECT_NE(lua.lastError().find(c.error), std::string::npos) << lua.lastError();
        // This must hold even after the script that hoards in a global, and the good script that
        // follows still has to find room to load.
        EXPECT_LE(lua.memoryInUse(), lua.limits().memoryBytes);
        expectGameGoesOn(lua);
    }
    // Checked once after the loop, since the cases that try to create the file share one path.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// At the default bounds, each chunk that once escaped them ends within them, in the state it
// shares with later enemies; the next enemy still finds the whole library and works.
TEST(LuaSandbox, EscapesEndWithinTheirBounds)
{
    using testsupport::EscapeScript;
    for (const EscapeScript& c : testsupport::escapeScripts()) {
        SCOPED_TRACE(c.name);
        LuaSandbox::Limits limits;
        // A deadlineMs of zero keeps the default deadline.
        if (c.deadlineMs) limits.deadline = std::chrono::milliseconds(c.deadlineMs);
        LuaSandbox lua(limits);
        std::vector<std::string> log;
        lua.setLog([&](const std::string& line) { log.push_back(line); });
        // The second argument names the chunk; the log line of a script that is cut off has to
        // contain that name.
        const bool loaded = lua.runChunk(c.source, "enemy 7");
        if (c.failsAt == EscapeScript::Load) {
            EXPECT_FALSE(loaded);
        } else {
            ASSERT_TRUE(loaded) << lua.lastError();
            // The table has a third outcome besides failing at load or in the call: for Runs the
            // call must succeed, so its result is compared instead of being expected false.
            EXPECT_EQ(lua.call("attack", attackArguments(true)), c.failsAt == EscapeScript::Runs) << lua.lastError();
        }
        // Entries without an error text leave the message unchecked.
        if (c.error) {
            EXPECT_NE(lua.lastError().find(c.error), std::string::npos) << lua.lastError();
        }
        // A script cut off by a bound, not one that merely failed, leaves one line naming both.
        const bool cutOff = lua.lastError().find("exceeded") != std::string::npos ||
                            lua.lastError().find("keeps too much") != std::string::npos;
        // ASSERT rather than EXPECT, because log[0] is read next and would be out of range on an
        // empty log.
        ASSERT_EQ(log.size(), cutOff ? 1u : 0u);
        if (cutOff) {
            EXPECT_NE(log[0].find("enemy 7"), std::string::npos) << log[0];
            EXPECT_NE(log[0].find(lua.lastError()), std::string::npos) << log[0];
        }
        // Measured before the next chunk loads, so it covers what the hostile script left behind,
        // against the limit for retained memory rather than memoryBytes.
        EXPECT_LE(lua.memoryInUse(), lua.limits().retainedBytes);
        ASSERT_TRUE(lua.runChunk(testsupport::kLibraryUsingEnemy)) << lua.lastError();
        EXPECT_EQ(lua.callForInteger("damege", damegeArguments(17)), 17) << lua.lastError();
        // The previous script's attack must be gone once the next enemy has loaded, or that enemy
        // would seem to have a hook it never defined.
        EXPECT_FALSE(lua.hasFunction("attack"));
    }
}

// Metamethods on "ret" or on what stands for a hook must not run outside the bounded calls
// (the globals' own metatable is out of the script's reach).
TEST(LuaSandbox, MetamethodsOnGlobalsAndResultAreNotRun)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk(R"(
        ret = setmetatable({}, { __index = function() while true do end end })
        damege = setmetatable({}, { __call = function() while true do end end })
    )")) << lua.lastError();
    // damege is a table made callable by __call, which plain Lua code could call like a function.
    // Only a real function counts as a hook, so the endless __call is not entered.
    EXPECT_FALSE(lua.hasFunction("damege"));
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(1)), std::nullopt);
    const LuaFields ret = lua.globalTable("ret", {"type", "motion"});
    EXPECT_TRUE(ret.exists());
    // "motion" is absent from ret, so an ordinary lookup would enter the endless __index. The
    // default comes back instead, which shows that the fields are read raw.
    EXPECT_EQ(ret.string("motion", "move"), "move");
}

TEST(LuaSandbox, DamegeHookReplacesTheDamage)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk(kGoodScript)) << lua.lastError();
    EXPECT_TRUE(lua.hasFunction("damege"));
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(10)), 24);
    // The poison branch returns 1; without it this blow would give 9 * 2 + 0 = 18, so the string
    // field must have reached the script.
    EXPECT_EQ(lua.callForInteger("damege", {{LuaTable().set("damege", 9).set("attribute", 0).set("damegeType", "poison"),
                                             LuaTable().set("fullHp", 1).set("hp", 1).set("attribute", 0).set("attack", 0)}}),
              1);

    // Results that are not numbers leave the damage alone; huge ones saturate.
    const struct {
        const char* body;
        // An empty optional means that the hook gave no usable number, which differs from a result
        // of 0. The fraction of 7.9 is dropped, and NaN from 0/0 becomes 0. The huge values need
        // clamping before the conversion, since casting a double outside the range of int is
        // undefined in C++.
        std::optional<int> expected;
    } results[] = {
        {"return 'twelve'", std::nullopt},
        {"return nil", std::nullopt},
        {"", std::nullopt},
        {"return 1e300", INT_MAX},
        {"return -1e300", INT_MIN},
        {"return 7.9", 7},
        {"return 0/0", 0},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.body);
        ASSERT_TRUE(lua.runChunk(std::string("function damege(blow, target) ") + r.body + " end"));
        EXPECT_EQ(lua.callForInteger("damege", damegeArguments(10)), r.expected);
    }
}

TEST(LuaSandbox, AttackHookFillsTheResultTable)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk(kGoodScript)) << lua.lastError();
    const std::initializer_list<std::string_view> keys = {"type", "target", "point", "turn", "file", "motion", "effect"};
    // Loading the chunk only defines the functions; ret is first assigned when attack runs.
    EXPECT_FALSE(lua.globalTable("ret", keys).exists());

    ASSERT_TRUE(lua.call("attack", attackArguments(false))) << lua.lastError();
    LuaFields ret = lua.globalTable("ret", keys);
    EXPECT_TRUE(ret.exists());
    EXPECT_EQ(ret.integer("type"), 999);
    EXPECT_EQ(ret.integer("target"), 1); // the empty second slot arrived as nil
    // me.attack + turn is 40 + 3.
    EXPECT_EQ(ret.integer("point"), 43);
    EXPECT_EQ(ret.integer("turn"), 2);
    // The script sets no motion, so the caller's default is returned.
    EXPECT_EQ(ret.string("motion", "move"), "move");
    EXPECT_EQ(ret.string("effect", "EF_normal"), "EF_32");
    EXPECT_FALSE(ret.has("file"));

    ASSERT_TRUE(lua.call("attack", attackArguments(true)));
    // Slots one and two are filled and the third is still nil, so mask is 1 + 2 = 3.
    EXPECT_EQ(lua.globalTable("ret", keys).integer("target"), 3);

    // Fields of the wrong kind read as their defaults rather than being converted.
    ASSERT_TRUE(lua.runChunk("function attack() ret = { target = '3', point = {}, motion = 5, effect = false } end"));
    ASSERT_TRUE(lua.call("attack", attackArguments(true)));
    ret = lua.globalTable("ret", keys);
    // Lua itself would turn the string '3' into a number in arithmetic, and the number 5 into a
    // string. The fields are read by their actual type instead, so each mismatch gives the default
    // passed here.
    EXPECT_EQ(ret.integer("target", -1), -1);
    EXPECT_EQ(ret.integer("point", -1), -1);
    EXPECT_EQ(ret.string("motion", "move"), "move");
    EXPECT_EQ(ret.string("effect", "EF_normal"), "EF_normal");

    ASSERT_TRUE(lua.runChunk("ret = 5"));
    // A global that exists but is not a table counts as no result.
    EXPECT_FALSE(lua.globalTable("ret", keys).exists());
}

// All enemies share one state: the chunk run last defines the hooks; a chunk that fails
// to load leaves the earlier hooks in place.
// Ordinary string work still runs under the guards.
TEST(LuaSandbox, StringFunctionsStillWork)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk(R"lua(
        function damege(blow)
            local a, b = string.match("12,34", "(%d+),(%d+)")
            local n = 0
            for word in ("x y z"):gmatch("%a") do n = n + 1 end
            local text = ("ab"):rep(3):gsub("b", "c")
            assert(text == "acacac" and ("a*b"):find("*", 1, true) == 2 and ("x"):rep(0) == "")
            return tonumber(a) + tonumber(b) + n + #("ab"):rep(1000)
        end
    )lua")) << lua.lastError();
    // 12 and 34 come from the captures, 3 from the words matched by gmatch, and 2000 from the
    // length of "ab" repeated 1000 times, as # applies to the result of rep. The assert inside the
    // script covers gsub, plain find and rep(0); if it fails, the call yields no value.
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(0)), 12 + 34 + 3 + 2000) << lua.lastError();
}

TEST(LuaSandbox, ChunkRunLastDefinesTheHooks)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk("function damege() return 1 end"));
    ASSERT_TRUE(lua.runChunk("function damege() return 2 end"));
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(0)), 2);
    // The syntax error at the end stops the chunk from compiling, so its function definition is
    // never executed and the second chunk's hook stays.
    EXPECT_FALSE(lua.runChunk("function damege() return 3 end x ="));
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(0)), 2);
    // Calling a name that was never defined is reported as a failure.
    EXPECT_FALSE(lua.call("missing", {}));
}

// The budget is per call: a script that uses most of it may be called again and again.
TEST(LuaSandbox, InstructionBudgetIsPerCall)
{
    LuaSandbox lua(testLimits());
    ASSERT_TRUE(lua.runChunk("function damege() local n = 0 for i = 1, 300000 do n = n + 1 end return n end"));
    // In plain Lua a round of this loop costs about two instructions, so one call uses some
    // 600,000 of the 2,000,000 allowed. Five calls come to about 3,000,000 and would fail if the
    // count carried over.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lua.callForInteger("damege", damegeArguments(0)), 300000) << lua.lastError();
    ASSERT_TRUE(lua.runChunk("function damege() local n = 0 for i = 1, 3000000 do n = n + 1 end return n end"));
    // Three million rounds exceed the budget within a single call, so no value comes back.
    EXPECT_EQ(lua.callForInteger("damege", damegeArguments(0)), std::nullopt);
}

TEST(LuaSandbox, SharedStateIsOneInstance)
{
    EXPECT_EQ(&LuaSandbox::shared(), &LuaSandbox::shared());
    EXPECT_TRUE(LuaSandbox::shared().runChunk("function damege(b) return b.damege end"));
    EXPECT_EQ(LuaSandbox::shared().callForInteger("damege", damegeArguments(5)), 5);
    // The shared state outlives this test, so the reset also keeps the hook from leaking into
    // other tests of the same process.
    LuaSandbox::shared().reset();
    EXPECT_FALSE(LuaSandbox::shared().hasFunction("damege"));
}
