/*
 * Pins down how GlobalConfig stores itself in config.dat. The constructor reads the file from the
 * given directory, configLoad tells whether it was missing, loaded or set aside, and saveObject
 * writes the stored members back. The tests prepare the file through TempDir or a first
 * GlobalConfig, then look at the raw bytes or at the members of a config built on the same
 * directory. Together they fix the exact text format, the start values, the handling of mistyped
 * values and what happens to damaged or unwritable files.
 */
#include "state/GlobalConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The exact bytes of a save with start values: member order, four-space indent, 1.0 with its
// decimal and no newline after the last brace. Two tests compare against it, so a new stored
// member or another start value has to be entered here as well.
const char* kFreshFile = R"({
    "downloadCompleteFlg": {},
    "lastAreaId": {},
    "tutorialFlg": {},
    "lastUpdate": 0,
    "userId": "",
    "userName": "",
    "point": 0,
    "ring": 0,
    "ringRainbow": 0,
    "key": 0,
    "catalogVersion": 0,
    "lastShowNews": "",
    "sortAttribute": 15,
    "sortType": 1000,
    "sortOrder": 1,
    "weaponSortAttribute": 15,
    "weaponSortType": 1004,
    "weaponSortOrder": 1,
    "showStatus": 11,
    "token": "",
    "backgroundImage": "base_title",
    "backgroundParticle": "",
    "backgroundAvator": true,
    "lastInfo": 0,
    "showInfo": true,
    "battleSpeed": 1.0
})";

class ConfigFileTest : public ::testing::Test {
protected:
    // Frees what the test left in the autorelease pool, so that nothing carries over into the next
    // test.
    void TearDown() override { engine::AutoreleasePool::drain(); }
    TempDir dir;
};

} // namespace

TEST_F(ConfigFileTest, StartValuesWithoutFile)
{
    GlobalConfig config(dir.path());
    EXPECT_EQ(config.configLoad(), GlobalConfig::ConfigLoad::Missing);
    EXPECT_EQ(config.userId, "");
    EXPECT_EQ(config.backgroundImage, "base_title");
    EXPECT_EQ(std::vector<uint32_t>({config.sortAttribute, config.sortType, config.sortOrder}), std::vector<uint32_t>({15, 1000, 1}));
    EXPECT_EQ(std::vector<uint32_t>({config.weaponSortAttribute, config.weaponSortType, config.weaponSortOrder}),
              std::vector<uint32_t>({15, 1004, 1}));
    EXPECT_EQ(config.showStatus, 11u);
    EXPECT_EQ(config.battleSpeed, 1.0f);
    EXPECT_TRUE(config.showInfo);
    EXPECT_TRUE(config.backgroundAvator);
    EXPECT_FALSE(std::filesystem::exists(config.configPath())) << "reading must not create the file";
}

TEST_F(ConfigFileTest, FreshWriteHasTheExactFormat)
{
    GlobalConfig config(dir.path());
    ASSERT_TRUE(config.saveObject());
    EXPECT_EQ(dir.read("config.dat"), kFreshFile);

    // The flag is set before the area, yet lastAreaId must still come first in the file: the order
    // is fixed by the format, not by the order of changes. Entries inside a dictionary are
    // indented by eight spaces.
    config.tutorialFlg->setBool("home", true);
    config.lastAreaId->setString("story_1", "3");
    // The largest unsigned 32-bit number. It must be written as 4294967295; going through a signed
    // int would give -1.
    config.catalogVersion = 4294967295u;
    config.battleSpeed = 0.5f;
    ASSERT_TRUE(config.saveObject());
    std::string text = dir.read("config.dat");
    EXPECT_NE(text.find("    \"lastAreaId\": {\n        \"story_1\": \"3\"\n    },\n"
                        "    \"tutorialFlg\": {\n        \"home\": true\n    },\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"catalogVersion\": 4294967295,\n"), std::string::npos);
    // The closing brace right after the value shows that battleSpeed stays the last member,
    // without a trailing comma.
    EXPECT_NE(text.find("\"battleSpeed\": 0.5\n}"), std::string::npos);
}

TEST_F(ConfigFileTest, RoundTripKeepsEveryStoredMember)
{
    {
        // The inner scope destroys this config before the second one is built, so the values can
        // come back only through the file. Each stored member gets a value other than its start
        // value; one that is not written or not read would therefore show up as its default.
        GlobalConfig config(dir.path());
        config.downloadCompleteFlg->setBool("GDT", true);
        config.lastAreaId->setString("story_2", "7");
        config.tutorialFlg->setBool("gacha", true);
        config.lastUpdate = 1700000000;
        config.userId = "u-123";
        // A three-byte UTF-8 character, a quote and a newline: the last two need escaping in JSON,
        // and all bytes must come back unchanged.
        config.userName = "\xe5\x90\x8d\"\n";
        config.point = 5;
        config.ring = 100;
        config.ringRainbow = 2;
        config.key = 9;
        config.catalogVersion = 4294967295u;
        config.lastShowNews = "n";
        config.sortAttribute = 1;
        config.sortType = 1001;
        config.sortOrder = 0;
        config.weaponSortAttribute = 2;
        config.weaponSortType = 1005;
        config.weaponSortOrder = 0;
        config.showStatus = 3;
        config.token = "tok";
        config.backgroundImage = "bg_2";
        config.backgroundParticle = "p.plist";
        config.backgroundAvator = false;
        config.lastInfo = 4;
        config.showInfo = false;
        config.battleSpeed = 0.5f;
        config.ring = 100;
        // Lives in memory only, so the second config must not see this text.
        config.storyMapId = "not stored";
        ASSERT_TRUE(config.saveObject());
    }
    GlobalConfig again(dir.path());
    EXPECT_EQ(again.configLoad(), GlobalConfig::ConfigLoad::Loaded);
    EXPECT_TRUE(again.downloadCompleteFlg->getBool("GDT"));
    EXPECT_EQ(again.lastAreaId->getString("story_2"), "7");
    EXPECT_TRUE(again.tutorialFlg->getBool("gacha"));
    EXPECT_EQ(again.lastUpdate, 1700000000u);
    EXPECT_EQ(again.userId, "u-123");
    EXPECT_EQ(again.userName, "\xe5\x90\x8d\"\n");
    EXPECT_EQ(std::vector<int>({again.point, again.ring, again.ringRainbow, again.key, again.lastInfo}),
              std::vector<int>({5, 100, 2, 9, 4}));
    EXPECT_EQ(again.catalogVersion, 4294967295u);
    EXPECT_EQ(again.lastShowNews, "n");
    EXPECT_EQ(std::vector<uint32_t>({again.sortAttribute, again.sortType, again.sortOrder, again.weaponSortAttribute,
                                     again.weaponSortType, again.weaponSortOrder, again.showStatus}),
              std::vector<uint32_t>({1, 1001, 0, 2, 1005, 0, 3}));
    EXPECT_EQ(again.token, "tok");
    EXPECT_EQ(again.backgroundImage, "bg_2");
    EXPECT_EQ(again.backgroundParticle, "p.plist");
    EXPECT_FALSE(again.backgroundAvator);
    EXPECT_FALSE(again.showInfo);
    EXPECT_EQ(again.battleSpeed, 0.5f);
    EXPECT_EQ(again.storyMapId, "");
}

// Absent, mistyped and legacy values; the file stays readable by older builds.
TEST_F(ConfigFileTest, ToleratesMissingAndMistypedMembers)
{
    // Valid JSON with an object at the top, so the load counts as Loaded however many members are
    // wrong. Each bad member falls back by itself: "many" gives ring 0, -4 does not fit the
    // unsigned sortType and gives 1000, and the array in tutorialFlg gives an empty dictionary,
    // while userId and catalogVersion are kept.
    dir.write("config.dat", R"({"userId":"keep","backgroundImage":"","catalogVersion":4294967295,
        "ring":"many","sortType":-4,"showInfo":1,"battleSpeed":"fast","tutorialFlg":[1],"lastUpdate":"x",
        "backgroundAvator":"yes","token":7})");
    GlobalConfig config(dir.path());
    EXPECT_EQ(config.configLoad(), GlobalConfig::ConfigLoad::Loaded);
    EXPECT_EQ(config.userId, "keep");
    EXPECT_EQ(config.backgroundImage, "base_title");
    EXPECT_EQ(config.catalogVersion, 4294967295u);
    EXPECT_EQ(config.ring, 0);
    EXPECT_EQ(config.sortType, 1000u);
    // Booleans are true only as JSON true.
    EXPECT_FALSE(config.showInfo);
    EXPECT_FALSE(config.backgroundAvator);
    EXPECT_EQ(config.battleSpeed, 1.0f);
    EXPECT_TRUE(config.tutorialFlg->empty());
    EXPECT_EQ(config.lastUpdate, 0u);
    EXPECT_EQ(config.token, "");

    // The members the file lacks take their start values.
    EXPECT_EQ(config.userName, "");
    EXPECT_EQ(config.lastShowNews, "");
    EXPECT_EQ(config.backgroundParticle, "");
    EXPECT_EQ(std::vector<int>({config.point, config.ringRainbow, config.key, config.lastInfo}), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint32_t>({config.sortAttribute, config.sortOrder, config.weaponSortAttribute, config.weaponSortType,
                                     config.weaponSortOrder, config.showStatus}),
              std::vector<uint32_t>({15, 1, 15, 1004, 1, 11}));
    EXPECT_TRUE(config.downloadCompleteFlg->empty());
    EXPECT_TRUE(config.lastAreaId->empty());

    // Absent booleans are true; only JSON true is true when present.
    const std::pair<const char*, bool> booleans[] = {{"{}", true}, {R"({"showInfo":true})", true}, {R"({"showInfo":false})", false},
                                                    {R"({"showInfo":1})", false}, {R"({"showInfo":"true"})", false},
                                                    {R"({"showInfo":null})", false}};
    for (const auto& [json, expected] : booleans) {
        dir.write("config.dat", json);
        // A temporary config is enough, because the constructor has already read the file.
        EXPECT_EQ(GlobalConfig(dir.path()).showInfo, expected) << json;
    }
}

// The failed-download mark is stored unsigned and read back from either form; other values keep
// their number, and what is no 32-bit number starts over at 0.
TEST_F(ConfigFileTest, CatalogVersionReadsBothFormsOfTheFailedDownloadMark)
{
    // Accepted numbers run from the signed minimum to the unsigned maximum of 32 bits. -1 wraps to
    // 4294967295 and 7.9 is cut to 7, while 4294967296 and -2147483649 lie just outside and give
    // 0, as does a number in quotes.
    const std::pair<const char*, uint32_t> cases[] = {
        {"4294967295", 4294967295u}, {"-1", 4294967295u}, {"7", 7u}, {"7.9", 7u}, {"\"7\"", 0u}, {"4294967296", 0u}, {"-2147483649", 0u},
    };
    for (const auto& [stored, expected] : cases) {
        dir.write("config.dat", std::string(R"({"catalogVersion":)") + stored + "}");
        GlobalConfig config(dir.path());
        EXPECT_EQ(config.catalogVersion, expected) << stored;
        // The downloader sees the same 32 bits as a signed number, so 4294967295 reaches it as -1.
        EXPECT_EQ(config.downloaderVersion(), static_cast<int32_t>(expected)) << stored;
    }
}

// A damaged file is kept beside the new one, never written over.
TEST_F(ConfigFileTest, UnparsableFileIsSetAside)
{
    // Three kinds of damage: text cut off in the middle, a file without content, and valid JSON
    // that is not an object. All rounds share one directory, so the kept copies add up.
    for (const std::string& damaged : {std::string(R"({"userId":"lost-)"), std::string(), std::string("[1,2]")}) {
        dir.write("config.dat", damaged);
        GlobalConfig config(dir.path());
        EXPECT_EQ(config.configLoad(), GlobalConfig::ConfigLoad::SetAside);
        EXPECT_EQ(config.userId, "");
        EXPECT_EQ(config.backgroundImage, "base_title");
        ASSERT_FALSE(config.setAsidePath().empty());
        // setAsidePath is a full path while TempDir::read wants a name, so the directory and the
        // slash after it (+1) are cut off.
        EXPECT_EQ(dir.read(config.setAsidePath().substr(dir.path().size() + 1)), damaged);
        ASSERT_TRUE(config.saveObject());
        // The save after setting aside writes pure start values; nothing of the damaged file leaks
        // into it.
        EXPECT_EQ(dir.read("config.dat"), kFreshFile);
    }
    // Three damaged files, three kept copies.
    size_t kept = 0;
    // Adds 1 for each name that starts with config.dat.broken. Reaching 3 proves that a later copy
    // got a name of its own and did not replace an earlier one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        kept += entry.path().filename().string().rfind("config.dat.broken", 0) == 0;
    EXPECT_EQ(kept, 3u);
}

TEST_F(ConfigFileTest, UnwritableFileKeepsTheStateInMemory)
{
    // A directory where the file should be: neither the read nor the write can use it.
    std::filesystem::create_directory(dir.file("config.dat"));
    GlobalConfig config(dir.path());
    config.userId = "still-here";
    EXPECT_FALSE(config.saveObject());
    EXPECT_EQ(config.userId, "still-here");
    // The failed save must not have removed or replaced the directory either.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("config.dat")));

    // A regular file cannot have anything below it, so the directory plain-file/sub can neither
    // exist nor be created. Unlike withdrawn write permission, this also fails for root.
    dir.write("plain-file", "x");
    GlobalConfig nowhere(dir.file("plain-file/sub"));
    EXPECT_FALSE(nowhere.saveObject());
}
