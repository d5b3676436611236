/*
 * Checks that asset names quoted in client sources exist in the generated content, and that a
 * missing MP3 encoder is reported. The asset tests scan source folders for names, take away what
 * the plan's catalog provides and what an ignore list covers, then run the gdt-content tool on the
 * same folder and compare its exit status. A throwaway client tree gives the failing case, the
 * real sources the passing one. The sound test changes PATH for the whole process, so it has to
 * put it back.
 */
#include "GeneratedContent.h"

#include "content/core/AssetCheck.h"
#include "content/core/ContentError.h"
#include "content/core/SoundSynth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path fakeClient()
{
    // Clearing the folder first keeps files of an interrupted run from adding names; the caller
    // removes the tree afterwards.
    fs::path root = fs::temp_directory_path() / "gdt-content-fake-client";
    fs::remove_all(root);
    fs::create_directories(root / "app");
    fs::create_directories(root / "tests");
    std::ofstream(root / "app" / "Title.cpp") << "// \"commented_out.png\" is not asked for\n"
                                                "auto a = Sprite::createWithSpriteFrameName(\"GDT_ok.png\");\n"
                                                "auto b = load(\"nowhere_to_be_found.png\");\n"
                                                "auto c = format(\"attribute_%i.png\", n) + name + \"_thumbnail.png\";\n"
                                                "play(\"SE_select.mp3\"); read(\"shader/MaskPositive.fsh\"); get(\"GDT_avator.json\");\n"
                                                "save(\"config.dat\"); char q = '\"'; auto d = \"missing_too.mp3\";\n"
                                                "auto e = format(\"progress_%c.png\", d) + format(\"no_family_%02d.png\", n);\n";
    // Folders that are not client sources are not scanned.
    std::ofstream(root / "tests" / "X.cpp") << "auto x = \"only_in_tests.png\";\n";
    return root;
}

// Gives the tool's exit status, or -1 when it could not be spawned or ended by a signal, so
// expecting exactly 1 tells a reported lack from a crash.
int runTool(const std::vector<std::string>& args)
{
    std::string tool = std::string(std::getenv("GDT_BINARY_DIR") ? std::getenv("GDT_BINARY_DIR") : ".") + "/bin/gdt-content";
    std::vector<std::string> all = {tool};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of all, which must stay unchanged until the spawn has
    // returned.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is dropped; error output still reaches the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(AssetCheck, ReportsOnlyTheNamesTheContentLacks)
{
    fs::path root = fakeClient();
    content::ContentPlan plan = content::ContentPlan::load(contentSourceDir());
    auto refs = content::findAssetReferences(root, content::clientSourceFolders());
    auto missing = content::missingAssets(plan.catalog(), refs, {"config.dat"});
    std::vector<std::string> names;
    for (auto& m : missing)
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"nowhere_to_be_found.png", "missing_too.mp3", "no_family_%02d.png"}));
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing[0].file, "app/Title.cpp");
    EXPECT_EQ(missing[0].line, 3);

    EXPECT_EQ(runTool({"check", "--source", root.string()}), 1);
    fs::remove_all(root);
}

// The client as it stands must find every asset it names.
TEST(AssetCheck, RealClientSourcesFindEveryName)
{
    const char* root = std::getenv("GDT_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    content::ContentPlan plan = content::ContentPlan::load(contentSourceDir());
    auto refs = content::findAssetReferences(root, content::clientSourceFolders());
    auto ignored = content::parseIgnoreList(content::readSource(contentSourceDir() + "/check-ignore.txt"));
    for (auto& m : content::missingAssets(plan.catalog(), refs, ignored))
        ADD_FAILURE() << "the content lacks " << m.name << " (" << m.file << ":" << m.line << ")";
    EXPECT_EQ(runTool({"check", "--source", root}), 0);
}

TEST(Sound, MissingEncoderFailsWithAClearMessage)
{
    // Copied into a string because setenv may invalidate what getenv returned.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent-gdt", 1);
    try {
        content::encodeMp3(content::synthesize({"x.mp3", "blip", 440, 0.1}), fs::temp_directory_path().string(), "t");
        ADD_FAILURE() << "encoding without lame succeeded";
    } catch (const content::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("lame"), std::string::npos);
    }
    setenv("PATH", path.c_str(), 1);
    // With the encoder present the result is an MP3 frame stream.
    auto mp3 = content::encodeMp3(content::synthesize({"x.mp3", "blip", 440, 0.1}), fs::temp_directory_path().string(), "t");
    ASSERT_GT(mp3.size(), 4u);
    // A frame starts with eleven set bits, so 0xff 0xfb passes: 0xfb & 0xe0 is 0xe0. An ID3 tag
    // may come first instead.
    EXPECT_TRUE((mp3[0] == 0xff && (mp3[1] & 0xe0) == 0xe0) || (mp3[0] == 'I' && mp3[1] == 'D' && mp3[2] == '3'));
}
