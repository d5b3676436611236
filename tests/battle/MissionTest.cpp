/*
 * Checks how a mission is built from a JSON entry of type and values, which text it shows, and how
 * its starting state follows from a dictionary of clear flags. Entries pass through the
 * JSON-to-array conversion before Mission::create reads them.
 */
#include "battle/Mission.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Value.h"
#include "script/util/TKSutil.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

using namespace engine;

namespace {

Array* entry(const char* json)
{
    rapidjson::Document doc;
    doc.Parse(json);
    return TKSutil::json2array(doc);
}

} // namespace

// The attribute value is a set of bits: 6 is 4 + 2 and names 「戦」 and 「運」, 9 is 8 + 1 and names 「知」
// and 「技」, 15 names all four. An unknown type such as "teleport" gives an empty text, not an
// error.
TEST(MissionTest, TextsByType)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(["allcorrect"])", "すべて正解してクリア"},
        {R"(["turnlimit", 7])", "7ターン以内にクリア"},
        {R"(["attribute", 15])", "「知」「技」「戦」「運」属性のパーティでクリア"},
        {R"(["attribute", 6])", "「戦」「運」属性のパーティでクリア"},
        {R"(["attribute", 9])", "「知」「技」属性のパーティでクリア"},
        {R"(["speedanswer", 3])", "平均3秒以内に答えてクリア"},
        {R"(["memberlimit", 4])", "★4以下のパーティでクリア"},
        {R"(["overdamege", 5000])", "一発で5000ダメージ以上与えてクリア"},
        {R"(["useskill", 2])", "スキルを2回以上使ってクリア"},
        {R"(["combo", 10])", "10問以上連続正解してクリア"},
        {R"(["levellimit", 20])", "パーティの平均レベル20以下でクリア"},
        {R"(["nodamege"])", "ダメージを受けずにクリア"},
        {R"(["teleport", 3])", ""},
    };
    Dictionary* none = Dictionary::create();
    for (const auto& [json, text] : cases)
        EXPECT_EQ(Mission::create("area1", entry(json), *none)->missionText(), text) << json;
}

// The clear key decides the starting state; short or mistyped entries read as zeros.
TEST(MissionTest, StateFromClearFlagsAndCheckedReads)
{
    Dictionary* flags = Dictionary::create();
    // The key is the area, the type and "mission" joined by underscores. This one flag must not
    // affect the same type in area2.
    flags->setBool("area1_combo_mission", true);

    Mission* cleared = Mission::create("area1", entry(R"(["combo", 5, 2])"), *flags);
    EXPECT_EQ(cleared->clearKey, "area1_combo_mission");
    EXPECT_EQ(cleared->state, Mission::kClearedBefore);
    EXPECT_EQ(cleared->value, 5);
    EXPECT_EQ(cleared->secondValue, 2);

    Mission* open = Mission::create("area2", entry(R"(["combo", "x"])"), *flags);
    EXPECT_EQ(open->state, Mission::kNotCleared);
    EXPECT_EQ(open->value, 0);
    // A null entry leaves the type empty, hence the two underscores in a row.
    EXPECT_EQ(Mission::create("area2", nullptr, *flags)->clearKey, "area2__mission");

    // Changed before cloning, so the copy must take over the current state; working it out again
    // from the flags would give kClearedBefore.
    cleared->state = Mission::kClearedNow;
    Mission* copy = cleared->clone();
    EXPECT_NE(copy, cleared);
    EXPECT_EQ(copy->clearKey, cleared->clearKey);
    EXPECT_EQ(copy->state, Mission::kClearedNow);
    EXPECT_EQ(copy->secondValue, 2);
}
