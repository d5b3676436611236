/*
 * Tests the compiler that turns battle, quiz, script and map sources into the battle catalog. Most
 * tests write a tiny source folder, change something in it and build: a good area must come out
 * with its values in the right elements, a broken one must throw ContentError, and areas under
 * battles/test may keep certain broken data. The last test reads the catalog generated from the
 * sample content instead and checks each regular area's enemies. The small folder has one fixed
 * path, so only one Sources object may exist at a time.
 */
#include "GeneratedContent.h"

#include "content/core/BattleSet.h"
#include "content/core/ContentError.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// A source folder with one battle area "M_0001" on the map "M", five normal and five hard
// questions and one majority question; each case changes one thing.
struct Sources {
    // Constructor and destructor both delete this folder, so a second object alive at the same
    // time would wipe the first one's files.
    fs::path root = fs::temp_directory_path() / "gdt-battle-set-test";
    content::BattleSetInputs inputs;

    Sources()
    {
        // Removes what an interrupted run may have left; a stray battle file would otherwise be
        // compiled too.
        fs::remove_all(root);
        // An ofstream creates no folders, so each one that a case writes to has to exist before
        // the first write.
        fs::create_directories(root / "quiz");
        fs::create_directories(root / "lua");
        fs::create_directories(root / "battles" / "test");
        std::string normal, hard;
        // Makes normal questions 1 to 5 and sort questions 101 to 105, the numbers kQuestions asks
        // for. A comma goes before every entry but the first, to keep the arrays valid JSON.
        for (int i = 1; i <= 5; ++i) {
            normal += std::string(i > 1 ? "," : "") + R"({"quizId": )" + std::to_string(i) +
                      R"(, "difficult": 1, "correctPer": 50, "genre": "雑学", "type": "normal", "question": "問", "attribute": 1, "answer": ["正", "誤"]})";
            hard += std::string(i > 1 ? "," : "") + R"({"quizId": )" + std::to_string(100 + i) +
                    R"(, "difficult": 1, "correctPer": 50, "genre": "理系", "type": "sort", "question": "並", "attribute": 2, "answer": ["一", "二", "三", "四"]})";
        }
        write("quiz/normal.json", "[" + normal + "]");
        write("quiz/hard.json", "[" + hard + "]");
        write("quiz/majority.json",
              R"([{"quizId": 200, "leftCount": 1, "rightCount": 2, "totalCount": 3, "question": "どっち", "leftAnswer": "左", "rightAnswer": "右"}])");
        write("lua/boss.lua", "function attack() ret = {type = 0} end\n");
        write("support_members.json", "[]");
        // The row has the same 14 elements as a compiled enemy; elements 3 and 4 are the current
        // and the maximum hit points, both 40 here. A battle's own settings replace single
        // elements of it.
        inputs.enemySource = R"([[9001, "スライム", 5, 40, 40, "en_slime_001", 4, 1, "", [], "none", 0, 0, 0]])";
        inputs.weaponSource = R"({"101": [101, 101, 0, 1, 30, 20, 0, 1, "wp", "剣", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "", 0]})";
        // M_0001 must have a battle file and M_0002 must not, which gives the refusal cases both
        // kinds of area to get wrong.
        inputs.maps = {{"story_M.dat", R"({"M_0001": {"areaId": "M_0001", "battle": true, "mission": [["combo", 3]]},
                                         "M_0002": {"areaId": "M_0002", "battle": false}})"}};
        // The only background and the only music a battle may name here; the cases with no.jpg and
        // x.mp3 rely on their absence.
        inputs.setPictures = {"bg.jpg"};
        inputs.sounds = {"BGM_13.mp3"};
    }
    ~Sources() { fs::remove_all(root); }

    // Replaces an existing file, which is how a case swaps the good battle for a broken one. The
    // stream is a temporary, so the text is flushed and closed before the next build reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(root / name, std::ios::binary) << text; }
    // Reads the folder anew on every call, so one object can build once before a change and once
    // after it.
    std::string build() const { return content::buildBattleCatalog(root.string(), inputs); }
};

// A bare member without braces, meant to be spliced into the object that area() writes.
const char* const kQuestions = R"("questions": {"normal": [1, 2, 3, 4, 5], "hard": [101, 102, 103, 104, 105], "majority": [200]})";

// The members text goes last, after a comma, so it must hold at least one member and no trailing
// comma. Without a waves argument the area has one wave with one unchanged enemy 9001.
std::string area(const std::string& id, const std::string& members, const std::string& waves = R"([[{"enemy": 9001}]])")
{
    return R"({"areaId": ")" + id + R"(", "bgImage": "bg.jpg", "bgmFile": "", "waves": )" + waves + ", " + members + "}";
}

} // namespace

TEST(BattleSet, CompilesTheAreaWithItsPlaceOnTheMap)
{
    Sources s;
    // The replace call swaps the opening brace for a brace plus the itemColor member, which puts
    // it at the front of the object. An item drop is refused without that colour.
    s.write("battles/M_0001.json", area("M_0001", std::string(kQuestions) + R"(, "reward": {"ring": 10, "exp": 5})",
                                        R"([[{"enemy": 9001, "hp": 20, "interval": 2, "weapon": 101, "drop": ["item", 2, 7]}]])")
                                       .replace(0, 1, R"({"itemColor": [1, 2, 3], )"));
    rapidjson::Document catalog;
    std::string text = s.build();
    catalog.Parse(text.c_str());
    ASSERT_TRUE(catalog.IsObject()) << text;
    // The only battle written, so it is the first area. Its map "M" and its mission come from the
    // map source, not from the battle file.
    const auto& a = catalog["areas"][0];
    EXPECT_STREQ(a["map"].GetString(), "M");
    EXPECT_STREQ(a["missions"][0].GetString(), "combo");
    EXPECT_FALSE(a["hostile"].GetBool());
    // Indexed by wave, then by enemy within the wave.
    const auto& enemy = a["battleDat"]["enemies"][0][0];
    // Has to hold before the elements are read, since RapidJSON does not allow an index past the
    // end of an array.
    ASSERT_EQ(enemy.Size(), 14u);
    EXPECT_EQ(enemy[3].GetInt(), 20); // wounded
    EXPECT_EQ(enemy[4].GetInt(), 40);
    // The interval of 2 from the battle file replaces the 1 in the enemy's row.
    EXPECT_EQ(enemy[7].GetInt(), 2);
    // The weapon number 101 has been replaced by a whole weapon row, as long as the one in the
    // weapon source.
    ASSERT_EQ(enemy[9].Size(), 23u);
    EXPECT_EQ(enemy[9][4].GetInt(), 4); // a level-1 weapon: floor(15 x 0.3) attack
    EXPECT_STREQ(enemy[10].GetString(), "item");
    // The third part of the drop ["item", 2, 7] ends up in the last element.
    EXPECT_EQ(enemy[13].GetInt(), 7);
    EXPECT_EQ(a["battleDat"]["dropData"][0][1].GetInt(), 2);
    // Five normal, five hard and one majority question, in one object keyed by question number.
    EXPECT_EQ(catalog["questions"].MemberCount(), 11u);
}

// Every battle the client would stall on, crash on or show wrongly is refused, naming its file.
TEST(BattleSet, RefusesBattlesTheClientCouldNotPlay)
{
    const std::string six = R"([[{"enemy": 9001}, {"enemy": 9001}, {"enemy": 9001}, {"enemy": 9001}, {"enemy": 9001}, {"enemy": 9001}]])";
    const struct {
        // Printed when the build accepts the change, as the cases share a single expectation.
        const char* why;
        // Makes exactly one thing wrong in a folder that builds. Some cases overwrite M_0001.json;
        // others add quiz/bad.json, which shows that every file in the quiz folder is checked,
        // even when no battle uses its question 300. The multi question reaches five choices as
        // three answers plus two hazure entries, and the majority counts fail because 1 + 2 is not
        // 4.
        std::function<void(Sources&)> change;
    } cases[] = {
        {"six enemies in a wave", [&](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, six)); }},
        {"no wave", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, "[]")); }},
        {"an empty wave", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, "[[]]")); }},
        {"an enemy that does not exist", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 1}]])")); }},
        {"more hit points than the maximum", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "hp": 41}]])")); }},
        {"a weapon that does not exist", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "weapon": 9}]])")); }},
        {"a script that is not there", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "script": "none.lua"}]])")); }},
        {"a script outside its folder", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "script": "../quiz/normal.json"}]])")); }},
        {"an item drop without coin colour", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "drop": ["item", 1, 3]}]])")); }},
        {"an item drop without its item", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "drop": ["item", 1]}]])")); }},
        {"an unknown drop kind", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions, R"([[{"enemy": 9001, "drop": ["gold", 1]}]])")); }},
        {"a background not in the set", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions).replace(area("M_0001", kQuestions).find("bg.jpg"), 6, "no.jpg")); }},
        {"music nobody makes", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", kQuestions).replace(area("M_0001", kQuestions).find("\"bgmFile\": \"\""), 13, "\"bgmFile\": \"x.mp3\"")); }},
        {"four normal questions", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", R"("questions": {"normal": [1, 2, 3, 4], "hard": [101, 102, 103, 104, 105], "majority": [200]})")); }},
        {"a sort question among the normal ones", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", R"("questions": {"normal": [1, 2, 3, 4, 101], "hard": [101, 102, 103, 104, 105], "majority": [200]})")); }},
        {"no majority question", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", R"("questions": {"normal": [1, 2, 3, 4, 5], "hard": [101, 102, 103, 104, 105], "majority": []})")); }},
        {"a question that does not exist", [](Sources& s) { s.write("battles/M_0001.json", area("M_0001", R"("questions": {"normal": [1, 2, 3, 4, 9], "hard": [101, 102, 103, 104, 105], "majority": [200]})")); }},
        {"a sort question of three items", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "difficult": 1, "correctPer": 1, "genre": "理系", "type": "sort", "question": "q", "attribute": 1, "answer": ["a", "b", "c"]}])"); }},
        {"a normal question of five choices", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "difficult": 1, "correctPer": 1, "genre": "理系", "type": "normal", "question": "q", "attribute": 1, "answer": ["a", "b", "c", "d", "e"]}])"); }},
        {"a multi question of five choices", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "difficult": 1, "correctPer": 1, "genre": "理系", "type": "multi", "question": "q", "attribute": 1, "answer": ["a", "b", "c"], "hazure": ["d", "e"]}])"); }},
        {"a genre without a card", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "difficult": 1, "correctPer": 1, "genre": "歴史", "type": "normal", "question": "q", "attribute": 1, "answer": ["a", "b"]}])"); }},
        {"attribute 0", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "difficult": 1, "correctPer": 1, "genre": "理系", "type": "normal", "question": "q", "attribute": 0, "answer": ["a", "b"]}])"); }},
        {"a question number used twice", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 1, "difficult": 1, "correctPer": 1, "genre": "理系", "type": "normal", "question": "q", "attribute": 1, "answer": ["a", "b"]}])"); }},
        {"majority counts that do not add up", [](Sources& s) { s.write("quiz/bad.json", R"([{"quizId": 300, "leftCount": 1, "rightCount": 2, "totalCount": 4, "question": "q", "leftAnswer": "l", "rightAnswer": "r"}])"); }},
        {"a battle area of the map without a battle", [](Sources& s) { fs::remove(s.root / "battles" / "M_0001.json"); }},
        {"a battle for an area no map has", [](Sources& s) { s.write("battles/X_0001.json", area("X_0001", kQuestions)); }},
        {"a battle for a story area", [](Sources& s) { s.write("battles/M_0002.json", area("M_0002", kQuestions)); }},
        {"a file named after another area", [](Sources& s) { s.write("battles/Other.json", area("M_0001", kQuestions)); }},
        {"a test battle on a map", [](Sources& s) { s.write("battles/test/M_0001.json", area("M_0001", kQuestions, "[]")); }},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no change carries over into the next.
        Sources s;
        s.write("battles/M_0001.json", area("M_0001", kQuestions));
        // The unchanged folder must build first; otherwise a fault in the shared sources would
        // make every case below pass for the wrong reason.
        ASSERT_NO_THROW(s.build());
        c.change(s);
        EXPECT_THROW(s.build(), content::ContentError) << c.why;
    }
}

// Test areas may break what the client must survive, but only there.
TEST(BattleSet, TestAreasKeepWhatIsBrokenOnPurpose)
{
    Sources s;
    // The regular battle is still needed, because a map's battle area without one is refused.
    s.write("battles/M_0001.json", area("M_0001", kQuestions));
    // Combines several breaks: an enemy given as a raw two-element row, the largest 32-bit attack,
    // a huge ring drop, an empty wave, and a question written inline without an answer.
    s.write("battles/test/T_short.json",
            area("T_short", R"("questions": {"normal": [1, 2, 3, 4, {"question": "no answer"}], "hard": [101, 102, 103, 104, 105], "majority": [200]})",
                 R"([[[9001, "スライム"], {"enemy": 9001, "attack": 2147483647, "drop": ["ring", 1000000]}], []])"));
    rapidjson::Document catalog;
    std::string text = s.build();
    catalog.Parse(text.c_str());
    // The test area comes after the regular M_0001.
    const auto& a = catalog["areas"][1];
    // Set for areas from the test folder; the sample test below uses it to skip them.
    EXPECT_TRUE(a["hostile"].GetBool());
    EXPECT_STREQ(a["map"].GetString(), "Test");
    const auto& waves = a["battleDat"]["enemies"];
    // A raw row is passed through as written instead of being filled up to 14 elements.
    EXPECT_EQ(waves[0][0].Size(), 2u);
    EXPECT_EQ(waves[0][1][2].GetInt64(), 2147483647);
    // The amount of the drop ["ring", 1000000] goes to element 11.
    EXPECT_EQ(waves[0][1][11].GetInt(), 1000000);
    EXPECT_EQ(waves[1].Size(), 0u);
    // The inline question was given a number of its own, which stands in the area's list like any
    // other; as a string it is the key among the questions.
    const std::string inlineKey = std::to_string(a["normal"][4].GetInt());
    EXPECT_FALSE(catalog["questions"][inlineKey.c_str()].HasMember("answer"));
}

// The sample catalog as generated: whole enemies the client can draw and count, on every wave.
TEST(BattleSet, SampleBattlesHoldWholeEnemies)
{
    rapidjson::Document catalog;
    const std::string text = GeneratedContent::shared().text("server/battles.json");
    catalog.Parse(text.c_str(), text.size());
    ASSERT_TRUE(catalog.IsObject());
    size_t areas = 0;
    for (const auto& area : catalog["areas"].GetArray()) {
        // These areas may hold short rows and empty waves, on which the checks below would fail.
        if (area["hostile"].GetBool())
            continue;
        ++areas;
        const std::string id = area["areaId"].GetString();
        // The background has to be among the files generated under serve/GDT, or the client would
        // have nothing to load.
        EXPECT_TRUE(GeneratedContent::shared().files.count("serve/GDT/" + std::string(area["battleDat"]["bgImage"].GetString()))) << id;
        for (const auto& wave : area["battleDat"]["enemies"].GetArray())
            for (const auto& e : wave.GetArray()) {
                // Ends the whole test on a short row, because the checks after it index up to
                // element 11.
                ASSERT_EQ(e.Size(), 14u) << id;
                for (int i : {0, 2, 3, 4, 6, 7, 11})
                    EXPECT_TRUE(e[i].IsInt()) << id << " element " << i;
                // Together with the next check this keeps 0 < current <= maximum: an enemy may
                // start wounded, as with 20 of 40, but not dead or above its maximum.
                EXPECT_GT(e[3].GetInt(), 0) << id;
                EXPECT_LE(e[3].GetInt(), e[4].GetInt()) << id;
                EXPECT_GE(e[7].GetInt(), 1) << id;
                // Element 5 is a name without extension: en_slime_001 needs
                // serve/GDT/en_slime_001.json.
                EXPECT_TRUE(GeneratedContent::shared().files.count("serve/GDT/" + std::string(e[5].GetString()) + ".json")) << id;
            }
    }
    // Without a lower bound, a catalog that is empty or all hostile would pass unchecked.
    EXPECT_GE(areas, 13u);
}
