// The sample battles' enemy scripts, run in the game's own script sandbox as the battle calls them.
#include "../GeneratedContent.h"

#include "engine/lua/LuaSandbox.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One enemy with a script, copied out of the catalog so that it outlives the parsed JSON document.
// It is filled by position, so the order of the fields must match the push_back in
// scriptedEnemies.
struct ScriptedEnemy {
    std::string area;
    std::string name;
    std::string source;
    int attack = 0, hp = 0, maxHp = 0, attribute = 0;
};

// Collects the enemies that carry a script, from the areas whose "hostile" flag equals testAreas:
// false gives the sample battles, true the test areas.
std::vector<ScriptedEnemy> scriptedEnemies(bool testAreas)
{
    rapidjson::Document catalog;
    const std::string text = GeneratedContent::shared().text("server/battles.json");
    catalog.Parse(text.c_str(), text.size());
    std::vector<ScriptedEnemy> out;
    for (const auto& area : catalog["areas"].GetArray()) {
        if (area["hostile"].GetBool() != testAreas)
            continue;
        // Each wave is itself an array of enemies. The size is checked before e[8] is read, and
        // entries without a script or with an empty one are skipped.
        for (const auto& wave : area["battleDat"]["enemies"].GetArray())
            for (const auto& e : wave.GetArray())
                if (e.IsArray() && e.Size() >= 9 && e[8].IsString() && e[8].GetStringLength() > 0)
                    out.push_back({area["areaId"].GetString(), e[1].GetString(), e[8].GetString(), e[2].GetInt(), e[3].GetInt(),
                                   e[4].GetInt(), e[6].GetInt()});
    }
    return out;
}

engine::LuaTable fighter(int maxHp, int hp, int attribute)
{
    return engine::LuaTable().set("fullHp", maxHp).set("hp", hp).set("attribute", attribute);
}

// The twelve arguments of "attack" for a full party of three, the enemy alone in slot 0.
std::vector<engine::LuaArgument> attackArguments(const ScriptedEnemy& e, int turn, int hp)
{
    // An empty slot is passed as a monostate, so later arguments keep their positions: five party
    // slots, five enemy slots, the turn, then the acting enemy again with its attack and its
    // position.
    const std::monostate empty;
    return {fighter(40, 40, 1),
            fighter(48, 30, 2),
            fighter(33, 33, 4),
            empty,
            empty,
            fighter(e.maxHp, hp, e.attribute),
            empty,
            empty,
            empty,
            empty,
            turn,
            fighter(e.maxHp, hp, e.attribute).set("attack", e.attack).set("pos", 32)};
}

} // namespace

// Between them the sample scripts take every kind of action, and everything an action names
// (a sound, a hit effect) is in the set the client downloads.
TEST(BattleScriptsRuntime, SampleScriptsTakeEveryActionAndNameOnlyShippedFiles)
{
    const auto& files = GeneratedContent::shared().files;
    const auto enemies = scriptedEnemies(false);
    ASSERT_FALSE(enemies.empty());
    // Gathered over all enemies and turns and compared only at the end, since no single script has
    // to take every action.
    std::set<int> kinds;
    for (const auto& e : enemies) {
        // A new sandbox for each enemy keeps one script's globals from reaching the next. The same
        // sandbox serves all twelve turns, so whatever a script keeps in globals lasts from turn
        // to turn.
        engine::LuaSandbox lua;
        ASSERT_TRUE(lua.runChunk(e.source)) << e.area << " " << e.name << ": " << lua.lastError();
        for (int turn = 1; turn <= 12; ++turn) {
            // The enemy is wounded on later turns, so heal-when-low paths run too.
            const int hp = turn > 6 ? e.maxHp / 5 : e.maxHp;
            // The division is whole: with maxHp 103, turns 1 to 6 pass 103 and turns 7 to 12 pass
            // 20.
            const auto args = attackArguments(e, turn, hp);
            ASSERT_TRUE(lua.call("attack", args)) << e.area << " turn " << turn << ": " << lua.lastError();
            // The script answers through the global "ret", not through a return value, so it is
            // read after each call, before the next turn can replace it.
            const auto ret = lua.globalTable("ret", {"type", "target", "point", "turn", "file", "motion", "effect"});
            ASSERT_TRUE(ret.exists()) << e.area << " turn " << turn;
            ASSERT_TRUE(ret.has("type")) << e.area << " turn " << turn;
            kinds.insert(ret.integer("type"));
            if (ret.integer("type") == 200) {
                EXPECT_TRUE(files.count("serve/GDT/" + ret.string("file"))) << ret.string("file");
            }
            if (ret.integer("type") == 999 || ret.integer("type") == 1000) {
                // A missing effect falls back to EF_normal, so that file must be in the set as
                // soon as one script leaves the field out.
                EXPECT_TRUE(files.count("serve/GDT/" + ret.string("effect", "EF_normal") + ".json")) << ret.string("effect");
                const std::string motion = ret.string("motion", "move");
                EXPECT_TRUE(motion == "move" || motion == "stand" || motion == "throw" || motion == "special") << motion;
                EXPECT_GT(ret.integer("point"), 0);
            }
        }
        // This function is optional: a script without it is tested on its attacks alone. The
        // spelling is the name the scripts define.
        if (lua.hasFunction("damege")) {
            // The empty string stands for a plain blow, which carries attribute 2 and no
            // damegeType field at all; the poison blow carries attribute 0 and names its type.
            for (const char* type : {"", "poison"}) {
                engine::LuaTable blow;
                blow.set("damege", 100).set("attribute", *type ? 0 : 2);
                if (*type) {
                    blow.set("damegeType", type);
                }
                const std::vector<engine::LuaArgument> args = {blow, fighter(e.maxHp, e.hp, e.attribute).set("attack", e.attack)};
                const auto damage = lua.callForInteger("damege", args);
                ASSERT_TRUE(damage.has_value()) << e.area << " " << type;
                EXPECT_GE(*damage, 0);
                // The blow is 100, so a script may lower the damage down to 0 but may not raise
                // it.
                EXPECT_LE(*damage, 100);
            }
        }
    }
    for (int kind : {0, 100, 200, 999, 1000, 1, 2, 10, 11, 20, 30, 40})
        EXPECT_TRUE(kinds.count(kind)) << "no sample script takes action " << kind;
}

// The test areas' scripts break the way their names say; the sandbox cuts each off or refuses
// what it returns, and the call fails instead of hanging or crashing.
TEST(BattleScriptsRuntime, TestScriptsFailTheWayTheyArePlanned)
{
    // Keyed by area, so if an area has several scripted enemies the last one is kept.
    std::map<std::string, ScriptedEnemy> byArea;
    for (const auto& e : scriptedEnemies(true))
        byArea[e.area] = e;
    for (const char* area : {"Test_script_loop", "Test_script_alloc", "Test_script_error"}) {
        // Checked before the lookup, because operator[] would insert an empty enemy for a missing
        // area, and its empty script would be tested instead.
        ASSERT_TRUE(byArea.count(area)) << area;
        const ScriptedEnemy& e = byArea[area];
        engine::LuaSandbox lua;
        // The failures below are expected, so their log messages are dropped.
        lua.setLog([](const std::string&) {});
        // Loading must succeed: these scripts break when their functions are called, not when the
        // chunk runs.
        ASSERT_TRUE(lua.runChunk(e.source)) << area << ": " << lua.lastError();
        EXPECT_FALSE(lua.call("attack", attackArguments(e, 1, e.hp))) << area;
        const std::vector<engine::LuaArgument> blow = {engine::LuaTable().set("damege", 10).set("attribute", 1),
                                                       fighter(e.maxHp, e.hp, e.attribute)};
        // Uses the sandbox in which "attack" has just failed, so a failed call must leave it fit
        // to take another one.
        EXPECT_FALSE(lua.callForInteger("damege", blow).has_value()) << area;
    }
    {
        const ScriptedEnemy& e = byArea.at("Test_damege_text");
        engine::LuaSandbox lua;
        ASSERT_TRUE(lua.runChunk(e.source));
        const std::vector<engine::LuaArgument> blow = {engine::LuaTable().set("damege", 10).set("attribute", 1),
                                                       fighter(e.maxHp, e.hp, e.attribute)};
        EXPECT_FALSE(lua.callForInteger("damege", blow).has_value()) << "text is no damage";
    }
    {
        const ScriptedEnemy& e = byArea.at("Test_ret_mistyped");
        engine::LuaSandbox lua;
        ASSERT_TRUE(lua.runChunk(e.source));
        // The call itself succeeds on both turns; the bad values show only when "ret" is read
        // back. On turn 1 it is a table whose motion has the wrong type, so the fallback "move"
        // comes out.
        ASSERT_TRUE(lua.call("attack", attackArguments(e, 1, e.hp)));
        const auto fields = lua.globalTable("ret", {"type", "target", "point", "motion", "effect"});
        EXPECT_TRUE(fields.exists());
        EXPECT_EQ(fields.string("motion", "move"), "move") << "a number is no motion";
        ASSERT_TRUE(lua.call("attack", attackArguments(e, 2, e.hp)));
        EXPECT_FALSE(lua.globalTable("ret", {"type"}).exists()) << "ret is 42, not a table";
    }
}

// The taunting goblin of the skill tests lays its goad on itself every turn and never strikes,
// so the party's single-target blows and poison go to it.
TEST(BattleScriptsRuntime, TheTauntingEnemyGoadsItselfEveryTurn)
{
    for (const auto& e : scriptedEnemies(true)) {
        if (e.area != "Test_goad")
            continue;
        engine::LuaSandbox lua;
        ASSERT_TRUE(lua.runChunk(e.source)) << lua.lastError();
        for (int turn = 1; turn <= 4; ++turn) {
            ASSERT_TRUE(lua.call("attack", attackArguments(e, turn, e.hp))) << lua.lastError();
            const auto ret = lua.globalTable("ret", {"type", "target", "point", "turn"});
            ASSERT_TRUE(ret.exists());
            EXPECT_EQ(ret.integer("type"), 11) << "turn " << turn;
            // The same number that attackArguments passes as the enemy's "pos".
            EXPECT_EQ(ret.integer("target"), 32) << "on itself, slot 0 of its side";
            EXPECT_GT(ret.integer("turn"), 0);
        }
        // The first scripted enemy of the area settles the test; the failure below is reached only
        // when the loop finds none.
        return;
    }
    FAIL() << "no scripted enemy in Test_goad";
}
