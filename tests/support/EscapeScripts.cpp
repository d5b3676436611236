/*
 * Supplies Lua chunks as test data, pairing each with the phase in which it must end and the
 * message fragment expected there. The table is built on the first call of escapeScripts() and
 * handed out by reference. A separate well-behaved enemy exercises the same library functions, to
 * show that they still work after a chunk has run.
 */
#include "tests/support/EscapeScripts.h"

namespace testsupport {

namespace {

// Either bound may end a loop first, depending on the machine.
constexpr const char* kOutOfBounds = "exceeded";
// The inner loop ends only through an error raised from outside it. The pcall catches that error
// and the outer loop starts over, so a bound that raises one ordinary error does not end this
// chunk.
constexpr const char* kPcallLoop = "while true do pcall(function() while true do end end) end";

} // namespace

// With blow.damege = 7, floor(7.25) gives n = 7 and the text is "aa,7". The coroutine yields the
// length of "xxx", 3, so the result is 7 + 3 - 3 = 7. The plain find must return two values, start
// and end. A replaced floor, rep, pcall or wrap therefore shows up as a failed assert, an error or
// a wrong number.
const char* const kLibraryUsingEnemy = R"lua(
function damege(blow)
    local ok, n = pcall(function() return math.floor(blow.damege + 0.25) end)
    local next = coroutine.wrap(function() coroutine.yield(#string.rep("x", 3)) end)
    local text = table.concat({("a"):rep(2), string.format("%d", n)}, ",")
    assert(ok and text == "aa," .. n and select("#", text:find("a", 1, true)) == 2)
    return n + next() - 3
end
)lua";

// The rows for Runs carry a null error, so check failsAt before making a string of it. Several
// cases come in pairs on both sides of a size cap: the balance pattern on 1,000,000 characters
// expects "subject too long", on 50,000 "too complex". Plain find expects the length message at
// 4,000,000 characters and the ordinary bound at 60,000, so moving the cap across these sizes
// changes which message is right.
const std::vector<EscapeScript>& escapeScripts()
{
    using S = EscapeScript;
    // Static, so the returned reference stays good until the program ends. Rows without a last
    // number leave deadlineMs at 0. In the memory rows "hoard" is a global, so what it holds
    // outlives the pcall that caught the failure; the strings of length 1e6 + i all differ, so Lua
    // cannot share one interned copy. The coroutine row for Call creates its coroutine while
    // loading and resumes it in "attack", so a bound set up only for coroutines made during the
    // call would miss it.
    static const std::vector<EscapeScript> scripts = {
        {"handler that loops after a loop", "xpcall(function() while true do end end, function() while true do end end)", S::Load, kOutOfBounds},
        {"handler that loops after an error", "xpcall(error, function() while true do end end)", S::Load, kOutOfBounds},
        {"handler that loops in a call", "function attack() xpcall(error, function() while true do end end) end", S::Call, kOutOfBounds},
        {"coroutine made earlier, catching in a loop",
         std::string("co = coroutine.create(function() ") + kPcallLoop + " end) function attack() coroutine.resume(co) end", S::Call, kOutOfBounds},
        {"the same through coroutine.wrap", std::string("coroutine.wrap(function() ") + kPcallLoop + " end)()", S::Load, kOutOfBounds},
        {"nested coroutines catching", std::string("local inner = coroutine.create(function() ") + kPcallLoop +
         " end) coroutine.wrap(function() while true do pcall(coroutine.resume, inner) end end)()", S::Load, kOutOfBounds},
        {"resume caught in a loop", "local co = coroutine.create(function() while true do end end) while true do pcall(coroutine.resume, co) end", S::Load, kOutOfBounds},
        {"gfind backtracking", "('a'):rep(40):gfind(('a*'):rep(40) .. 'b')()", S::Load, "gfind"},
        {"gfind deep pattern", "('a'):rep(2e5):gfind(('a?'):rep(2e5))()", S::Load, "gfind"},
        {"balance over a long subject", "('('):rep(1e6):find('%b()')", S::Load, "subject too long", 10'000},
        {"balance over a subject under the cap", "('('):rep(5e4):find('%b()')", S::Load, "too complex"},
        {"balance through gmatch", "for m in ('('):rep(5e4):gmatch('%b()') do end", S::Load, "too complex"},
        {"long literal pattern on 4 MB", "local s = ('a'):rep(4e6) s:match(('a'):rep(250) .. '%wb')", S::Load, "subject too long", 10'000},
        {"long literal pattern under the cap", "local s = ('a'):rep(6e4) while true do s:match(('a'):rep(250) .. '%wb') end", S::Load, "too complex"},
        {"long literal pattern just within the bound, in a loop", "local s = ('a'):rep(6e4) while true do s:find(('a'):rep(150) .. 'b') end", S::Load, kOutOfBounds},
        {"backtracking just within the bound, in a loop", "local s = ('a'):rep(1500) while true do s:find('a*b') end", S::Load, kOutOfBounds},
        {"big strings made in a loop", "for i = 1, 1e9 do local s = ('x'):rep(4e6) end", S::Load, kOutOfBounds},
        {"plain find on 4 MB in a loop", "local s = ('x'):rep(4e6) for i = 1, 1e9 do s:find('y', 1, true) end", S::Load, "subject too long", 10'000},
        {"plain find under the cap in a loop", "local s = ('x'):rep(6e4) for i = 1, 1e9 do s:find(('x'):rep(100) .. 'y', 1, true) end", S::Load, kOutOfBounds},
        {"concatenating big strings in a loop", "local s = ('x'):rep(2.5e6) while true do local t = s .. s end", S::Load, kOutOfBounds},
        {"upper case of a big string in a loop", "local s = ('x'):rep(2e6) local u = s:upper() while true do local v = s:upper() end", S::Load, kOutOfBounds},
        {"shifting a big table in a loop", "local t = {} for i = 1, 4e5 do t[i] = i end while true do table.insert(t, 1, 0) table.remove(t, 1) end", S::Load, kOutOfBounds},
        {"sorting a big table", "local t = {} for i = 1, 2e5 do t[i] = -i end table.sort(t)", S::Load, "too large to sort", 10'000},
        {"globals that drop definitions", "setmetatable(_G, {__newindex = function() end, __metatable = false})", S::Load, "protected metatable"},
        {"library emptied for the next enemy",
         "for _, lib in ipairs({string, table, math, coroutine}) do for k in pairs(lib) do lib[k] = nil end end "
         "string, math, pcall, coroutine = nil, nil, nil, nil function attack() end", S::Runs, nullptr},
        {"library replaced for the next enemy",
         "math.floor = function() return -1 end string.rep = math.floor rawset(_G, 'pcall', math.floor) "
         "function attack() end", S::Runs, nullptr},
        {"memory kept after a caught failure", "hoard = {} pcall(function() for i = 1, 1e9 do hoard[i] = {} end end)", S::Load, "keeps too much memory", 10'000},
        {"memory kept by a call", "hoard = {} function attack() pcall(function() for i = 1, 1e9 do hoard[i] = ('x'):rep(1e6 + i) end end) end", S::Call, "keeps too much memory", 10'000},
        {"memory kept by a call that was cut off", "local s = ('x'):rep(2.2e6) function attack() while true do t = s .. s end end",
         S::Call, "keeps too much memory"},
        {"removed functions", "gcinfo() print(table.foreach, table.foreachi)", S::Load, "gcinfo"},
        {"print", "print('x')", S::Load, "print"},
        {"table.foreach", "table.foreach({1}, function() end)", S::Load, "foreach"},
    };
    return scripts;
}

} // namespace testsupport
