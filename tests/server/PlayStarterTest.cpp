#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <rapidjson/document.h>

namespace servertest {
namespace {

rapidjson::Document readJson(const std::string& name) {
    std::ifstream in(std::string(GDT_SERVER_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    EXPECT_TRUE(doc.IsObject()) << name;
    if (!doc.IsObject()) doc.SetObject();
    return doc;
}

// ./play's kit adds sample friends and support threads to the tests' kit; everything else must
// stay the same, or the game a player tries differs from the one the tests check.
TEST(PlayStarterKit, IsTheStarterKitPlusTheSampleSocialState) {
    const auto starter = readJson("starter.json");
    const auto play = readJson("play-starter.json");
    for (const auto& member : starter.GetObject()) {
        const std::string key = member.name.GetString();
        if (key == "comment") continue;
        ASSERT_TRUE(play.HasMember(key.c_str())) << key;
        EXPECT_TRUE(play[key.c_str()] == member.value) << "play-starter.json differs in \"" << key << "\"";
    }
    for (const auto& member : play.GetObject()) {
        const std::string key = member.name.GetString();
        if (key == "comment" || key == "sampleFriends" || key == "supportThreads") continue;
        EXPECT_TRUE(starter.HasMember(key.c_str())) << "only play-starter.json has \"" << key << "\"";
    }
}

} // namespace
} // namespace servertest
