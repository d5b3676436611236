#include "GeneratedContent.h"

#include "content/core/ContentError.h"
#include "content/core/ScriptSet.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A minimal story set folder with one scene of the given text.
fs::path storyFolder(const std::string& sceneText)
{
    fs::path root = fs::temp_directory_path() / "gdt-content-story-test";
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    std::ofstream(root / "system.json") << R"({"width": 960, "height": 640, "imageLayer": [{"id": "back"}], "textLayer": [], "icon": [], "select": {}})";
    std::ofstream(root / "pictures.txt") << "gdt bg.png 16x16 bg\n";
    std::ofstream(root / "sounds.txt") << "";
    std::ofstream(root / "scenes" / "s1.txt", std::ios::binary) << sceneText;
    std::ofstream(root / "scenes" / "s2.txt", std::ios::binary) << "\tend\n";
    return root;
}

} // namespace

// Scenes the launcher could never finish, or that fetch files the set lacks, are refused.
TEST(ScriptSet, RefusesScenesWithoutAWayOut)
{
    const std::pair<const char*, bool> cases[] = {
        {"@@image{\"file\":\"bg.png\",\"target\":\"back\"}\n\thello\n", true},
        {"\thello", false}, // no final LF: the last line is never read
        {"@@image{\"file\":\"other.png\"}\n", false},
        {"@@image{file:bg.png}\n", false},
        {"@@if{\"query\":[]}\n\tx\n", false},
        {"@@endif\n", false},
        {"@@select{}\n@@endselect\n", false},
        {"@@select{}\n@@selectlabel{\"label\":\"a\",\"call\":\"s2\"}\n@@endselect\n", true},
        {"@@call{\"id\":\"nowhere\"}\n", false},
        {"@@call{\"id\":\"s2\",\"clearAfter\":false}\n", true},
        {"@@call{\"id\":\"s1\",\"clearAfter\":false}\n", false}, // splices itself in
        {"@@external{\"name\":\"x\"}\n", false},
        // A waiting layer command ends when its animations end (at once without any).
        {"@@layercommand{\"target\":\"back\"}\n", true},
    };
    for (auto [text, accepted] : cases) {
        fs::path root = storyFolder(text);
        if (accepted)
            EXPECT_NO_THROW(content::loadScriptSet(root.string(), "S")) << text;
        else
            EXPECT_THROW(content::loadScriptSet(root.string(), "S"), content::ContentError) << text;
        fs::remove_all(root);
    }
}

// Each scene's inclusive byte range cuts exactly its text out of the archive, and its
// download list holds the files of every scene it can reach.
TEST(ScriptSet, PointsCutEachSceneAndRequireFollowsCalls)
{
    const GeneratedContent& g = GeneratedContent::shared();
    std::string datas = g.text("serve/GDT_script/scriptDatas.dat");
    rapidjson::Document points;
    points.Parse(g.text("serve/GDT_script/scriptPoints.dat").c_str());
    ASSERT_TRUE(points.IsObject());
    std::string sources = contentSourceDir() + "/scripts/GDT_script/scenes/";
    for (auto& m : points.GetObject()) {
        size_t first = m.value[0].GetUint64(), last = m.value[1].GetUint64();
        ASSERT_LT(last, datas.size());
        std::string scene = datas.substr(first, last - first + 1);
        EXPECT_EQ(scene, content::readSource(sources + m.name.GetString() + ".txt")) << m.name.GetString();
        EXPECT_EQ(scene.back(), '\n');
    }
    rapidjson::Document version;
    version.Parse(g.text("serve/GDT_script/version.dat").c_str());
    ASSERT_TRUE(version.IsObject());
    EXPECT_GE(version["version"].GetInt(), 1);
    std::set<std::string> unique;
    for (auto& u : version["unique"].GetArray())
        unique.insert(u.GetString());
    for (const char* archive : {"system.dat", "scriptDatas.dat", "scriptPoints.dat", "msg_window.png"})
        EXPECT_TRUE(unique.count(archive)) << archive;
    std::set<std::string> require;
    for (auto& r : version["require"]["Bras_0002_story"].GetArray())
        require.insert(r.GetString());
    // bg_field.png is only named by the scene its choice jumps to.
    for (const char* file : {"bg_room.png", "face_a.png", "bgm_story_01.mp3", "bg_field.png"})
        EXPECT_TRUE(require.count(file)) << file;
    for (auto& f : version["checksum"].GetObject())
        EXPECT_TRUE(g.files.count(std::string("serve/GDT_script/") + f.name.GetString())) << f.name.GetString();
}

// Every quest map's stories exist in the story set the quest map downloads from.
TEST(ScriptSet, QuestMapStoriesExistInTheQuestStorySet)
{
    const GeneratedContent& g = GeneratedContent::shared();
    rapidjson::Document points;
    points.Parse(g.text("serve/GDT_script/scriptPoints.dat").c_str());
    int stories = 0;
    for (const char* map : {"Bras", "Vessik", "Odry", "Pellunor", "Tarquel"}) {
        rapidjson::Document d;
        d.Parse(g.text(std::string("serve/GDT/story_") + map + ".dat").c_str());
        ASSERT_TRUE(d.IsObject()) << map;
        for (auto& area : d.GetObject()) {
            std::string scene = area.value["eventId"].GetString();
            if (!scene.empty()) {
                EXPECT_TRUE(points.HasMember(scene.c_str())) << scene;
                ++stories;
            }
        }
    }
    EXPECT_GE(stories, 5);
}
