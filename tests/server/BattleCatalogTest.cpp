// The battle catalog is read once at start-up; what the commands would trip over stops the server.
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "server/core/BattleCatalog.h"
#include "server/core/ServerError.h"

namespace servertest {
namespace {

// The fields hold pieces of JSON text that catalog() pastes in as they are, so a test can supply a
// wrong type or a broken list as easily as a valid one. The default values together load without
// error.
struct Area {
    std::string normal = "[1, 2, 3, 4, 5]";
    std::string majority = "[200]";
    std::string battleDat = R"({"enemies": []})";
    // Lands directly after the majority list inside the area object, so a value has to begin with
    // its own comma.
    std::string extra;
    std::string members = "[]";
};

// The working catalog with one field of its area (or its members) replaced.
Area with(std::string Area::*field, std::string value) {
    // A member pointer picks the field: with(&Area::normal, "[1, 2, 3, 4]") shortens that list and
    // leaves the other four fields at their defaults.
    Area a;
    a.*field = std::move(value);
    return a;
}

std::string catalog(const Area& a = {}) {
    std::string questions;
    for (int i : {1, 2, 3, 4, 5}) {
        // Each round writes a normal question and a sort question 100 above it, so i = 1 gives 1
        // and 101. The trailing comma is needed because question 200 is appended after the loop.
        questions += "\"" + std::to_string(i) + R"(": {"quizId": )" + std::to_string(i) + R"(, "type": "normal"}, )";
        questions += "\"" + std::to_string(100 + i) + R"(": {"quizId": )" + std::to_string(100 + i) + R"(, "type": "sort"}, )";
    }
    questions += R"("200": {"question": "majority without a number"})";
    return R"({"questions": {)" + questions + R"(}, "members": )" + a.members +
           R"(, "areas": [{"areaId": "A_0001", "map": "A", "battleDat": )" + a.battleDat + R"(, "normal": )" + a.normal +
           R"(, "hard": [101, 102, 103, 104, 105], "majority": )" + a.majority + a.extra + "}]}";
}

TEST(BattleCatalog, LoadsAreasQuestionsAndSampleMembers) {
    TempDir dir;
    ContentFixture content(dir.path());
    writeFile(dir.path() / "battles.json",
              catalog({.normal = "[1, 2, 3, 4, 5]", .majority = "[200]", .battleDat = R"({"enemies": []})",
                       .extra = R"(, "previous": ["A_0000"], "locked": true, "missions": ["combo"], "reward": {"ring": 7, "exp": 3})",
                       .members = R"([{"memberId": 5, "name": "見本", "avator": 1, "level": 10, "weapon": 101, "avatorId": 77}])"}));
    // The area names A_0000 as its predecessor although the catalog has no such area, and loading
    // still succeeds.
    const auto battles = server::BattleCatalog::load(dir.path() / "battles.json", content.contentDir / "GDT");
    const auto* area = battles.area("A_0001");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->previous, std::vector<std::string>{"A_0000"});
    EXPECT_TRUE(area->locked);
    EXPECT_EQ(area->rewardRing, 7);
    EXPECT_FALSE(battles.question(200)->quizId.has_value());
    EXPECT_EQ(*battles.question(101)->quizId, 101);
    ASSERT_EQ(battles.members().size(), 1u);
    // A level-10 support character with its weapon in hand: floor(120 x 0.345) hit points.
    EXPECT_NE(battles.members()[0].avatorJson.find("[77,1,0,10,15,41,"), std::string::npos) << battles.members()[0].avatorJson;
}

TEST(BattleCatalog, RefusesWhatTheCommandsCouldNotServe) {
    TempDir dir;
    ContentFixture content(dir.path());
    // Apart from the last text, which is no JSON at all, each case spoils one field of a catalog
    // that otherwise loads, so the exception can be put down to that field. In the first case
    // question 9 is missing, since only 1 to 5, 101 to 105 and 200 are written.
    const std::pair<const char*, std::string> cases[] = {
        {"a question the area names but nobody wrote", catalog(with(&Area::normal, "[1, 2, 3, 4, 9]"))},
        {"four normal questions", catalog(with(&Area::normal, "[1, 2, 3, 4]"))},
        {"no majority question", catalog(with(&Area::majority, "[]"))},
        {"a battle that is not an object", catalog(with(&Area::battleDat, "[]"))},
        {"a negative reward", catalog(with(&Area::extra, R"(, "reward": {"ring": -1})"))},
        {"a member whose character does not exist", catalog(with(&Area::members, R"([{"memberId": 5, "name": "x", "avator": 99, "avatorId": 7}])"))},
        {"a member without a character id", catalog(with(&Area::members, R"([{"memberId": 5, "name": "x", "avator": 1}])"))},
        {"not JSON", "{"},
    };
    for (const auto& [why, text] : cases) {
        writeFile(dir.path() / "battles.json", text);
        EXPECT_THROW(server::BattleCatalog::load(dir.path() / "battles.json", content.contentDir / "GDT"), server::ServerError)
            << why;
    }
}

TEST(BattleCatalog, LiesBesideTheServedFolderByDefault) {
    // A path ending in a slash has an empty last component, so taking its parent once would only
    // remove the slash. Both spellings must lead to the folder beside serve.
    EXPECT_EQ(server::defaultBattleCatalog("/srv/out/serve"), "/srv/out/server/battles.json");
    EXPECT_EQ(server::defaultBattleCatalog("/srv/out/serve/"), "/srv/out/server/battles.json");
}

} // namespace
} // namespace servertest
