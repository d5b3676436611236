// A starter kit may set out all three parties; one that names characters the kit does not give
// stops the server at start instead of making accounts with broken parties.
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "server/core/ServerError.h"
#include "server/core/StarterKit.h"

namespace servertest {
namespace {

std::string kitWith(const std::string& parties) {
    return R"({"avators": [1, 2], "weapons": [101], "equip": {"1": 101}, "ring": 0, "ringRainbow": 0, "key": 0,
               "point": 0, "parties": )" + parties + "}";
}

TEST(StarterParties, SetOutByBaseIdOrRefused) {
    TempDir dir;
    ContentFixture content(dir.path(), kitWith("[[2, 0, 1], [], [1]]"));
    const auto kit = server::loadStarterKit(content.starterFile, content.contentDir / "GDT");
    ASSERT_EQ(kit.parties.size(), 3u);
    EXPECT_EQ(kit.parties[0], (std::vector<int64_t>{1, -1, 0})); // indexes into the kit's avators
    EXPECT_TRUE(kit.parties[1].empty());
    EXPECT_EQ(kit.parties[2], (std::vector<int64_t>{0}));

    const struct {
        const char* why;
        const char* parties;
    } cases[] = {
        {"not a list", R"({"0": [1]})"},
        {"four parties", "[[1], [2], [1], [2]]"},
        {"five slots", "[[1, 2, 0, 0, 0]]"},
        {"a character the kit does not give", "[[1, 3]]"},
        {"one character twice in a party", "[[1, 1]]"},
        {"an id as text", R"([["1"]])"},
        {"a party that is no list", "[1]"},
    };
    for (const auto& c : cases) {
        writeFile(content.starterFile, kitWith(c.parties));
        EXPECT_THROW(server::loadStarterKit(content.starterFile, content.contentDir / "GDT"), server::ServerError) << c.why;
    }
}

// The parties a kit sets out are what a new account finds; without them the first four form
// the main party as before.
TEST(StarterParties, ANewAccountFindsThem) {
    ServerTest env;
    writeFile(env.content.starterFile, kitWith("[[2], [1, 2], []]"));
    RunningServer server(env.options());
    auto login = firstLoginAt(server.url("/gdt"));
    ASSERT_TRUE(login["success"].IsTrue());
    int first = 0, second = 0;
    for (const auto& avator : login["avators"].GetArray()) (avator[1].GetInt() == 1 ? first : second) = avator[0].GetInt();
    const auto& party = login["party"];
    const int expected[3][4] = {{second, 0, 0, 0}, {first, second, 0, 0}, {0, 0, 0, 0}};
    for (rapidjson::SizeType p = 0; p < 3; ++p) {
        for (rapidjson::SizeType slot = 0; slot < 4; ++slot) EXPECT_EQ(party[p][slot].GetInt(), expected[p][slot]) << p << " " << slot;
    }
}

} // namespace
} // namespace servertest
