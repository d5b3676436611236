/*
 * Checks how engine settings are assembled from a JSON file and command-line flags, and how font
 * names then turn into paths. Each test gets a fresh temporary directory, which serves as the
 * writable directory or as the parent of the ones it needs. Loading takes the argument list by
 * reference and shortens it, so the tests look at both the resulting fields and the arguments left
 * over.
 */
#include "engine/FileUtils.h"
#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("gdt-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The shared instance outlives a single test, so it is reset on both sides to keep state
        // from leaking between tests.
        FileUtils::shared().reset();
    }
    void TearDown() override
    {
        FileUtils::shared().reset();
        fs::remove_all(dir);
    }
    fs::path dir;
};

} // namespace

// The file in the writable directory sets values, flags override it, and flags the settings
// do not know stay for the shell.
TEST_F(SettingsTest, FlagsOverrideTheFile)
{
    ASSERT_TRUE(FileUtils::writeFileAtomic((dir / "settings.json").string(), R"({
        "apiUrl": "https://file.example/gdt", "supportMail": "help@file.example",
        "requestTimeout": 12, "maxReplyBytes": 1000, "fonts": {"fonts/a.ttf": "/from/file.ttf", "fonts/b.ttf": "/b.ttf"}})"));
    // Mixes the "--name value" and "--name=value" forms; --writable also decides which
    // settings.json is read.
    std::vector<std::string> args = {"gdt", "--headless", "--writable", dir.string(), "--api-url=http://127.0.0.1:9/gdt",
                                     "--font", "fonts/a.ttf=/from/flag.ttf", "--request-timeout", "3", "--frames", "10"};
    // Two before the end is the position of "--frames", so the pair lands after "3" and the
    // unknown flag keeps its value "10".
    args.insert(args.end() - 2, {"--max-reply-bytes", "2048"});
    Settings s;
    std::string error;
    ASSERT_TRUE(s.load(args, error)) << error;
    EXPECT_EQ(s.apiUrl, "http://127.0.0.1:9/gdt");
    EXPECT_EQ(s.supportMail, "help@file.example");
    EXPECT_EQ(s.contentUrl, Settings().contentUrl);
    EXPECT_EQ(s.requestTimeoutSeconds, 3);
    EXPECT_EQ(s.maxReplyBytes, 2048);
    EXPECT_EQ(Settings().maxReplyBytes, 4194304);
    // Fonts merge by key: the flag replaces only a.ttf, and b.ttf survives from the file.
    EXPECT_EQ(s.fonts["fonts/a.ttf"], "/from/flag.ttf");
    EXPECT_EQ(s.fonts["fonts/b.ttf"], "/b.ttf");
    EXPECT_EQ(s.writablePath, dir.string());
    EXPECT_EQ(args, (std::vector<std::string>{"gdt", "--headless", "--frames", "10"}));
}

TEST_F(SettingsTest, RejectsBadInput)
{
    // In order: no value, another flag where the value belongs, no "=" in a mapping, zero,
    // trailing letters, an empty value, then zero and a suffix for the size.
    const std::vector<std::vector<std::string>> badFlags = {
        {"gdt", "--api-url"}, {"gdt", "--api-url", "--headless"}, {"gdt", "--font", "nameonly"}, {"gdt", "--request-timeout", "0"},
        {"gdt", "--request-timeout", "5s"}, {"gdt", "--library="},
        {"gdt", "--max-reply-bytes", "0"}, {"gdt", "--max-reply-bytes", "4M"},
    };
    for (const auto& flags : badFlags) {
        Settings s;
        std::string error;
        // A copy, because load edits its arguments and the table is const.
        auto args = flags;
        args.insert(args.begin() + 1, "--writable=" + dir.string());
        EXPECT_FALSE(s.load(args, error)) << flags[1];
        EXPECT_FALSE(error.empty());
    }
    // Wrong root type, wrong value types, a negative, a fraction and truncated text must each
    // fail.
    for (const char* text : {"[1]", "{\"apiUrl\": 5}", "{\"requestTimeout\": -1}", "{\"maxReplyBytes\": 1.5}", "{\"fonts\": {\"a\": 1}}", "{"}) {
        Settings s;
        std::string error;
        EXPECT_FALSE(s.applyJson(text, error)) << text;
    }
}

TEST_F(SettingsTest, FontNamesResolveToFiles)
{
    Settings s;
    std::string error;
    s.writablePath = (dir / "w").string();
    s.resourcesPath = (dir / "app").string();
    ASSERT_TRUE(s.applyDirectories(error)) << error;
    EXPECT_TRUE(fs::is_directory(dir / "w" / "library"));

    // No file shipped: the installed gothic face, when this machine has it.
    const std::string gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    if (fs::exists(gothic)) {
        EXPECT_EQ(s.fontPath("fonts/MTLmr3m.ttf"), gothic);
    }
    // A shipped file wins over the fallback, an explicit mapping over both.
    ASSERT_TRUE(FileUtils::writeFileAtomic((dir / "app" / "fonts" / "MTLmr3m.ttf").string(), "font"));
    EXPECT_EQ(s.fontPath("fonts/MTLmr3m.ttf"), (dir / "app" / "fonts" / "MTLmr3m.ttf").string());
    s.fonts["fonts/MTLmr3m.ttf"] = "/mapped.ttf";
    EXPECT_EQ(s.fontPath("fonts/MTLmr3m.ttf"), "/mapped.ttf");
    // A name with no mapping, shipped file or fallback comes back unchanged.
    EXPECT_EQ(s.fontPath("fonts/other.ttf"), "fonts/other.ttf");

    std::string help = Settings::helpText();
    for (const char* flag : {"--api-url", "--content-url", "--support-mail", "--writable", "--library", "--resources",
                             "--ca-bundle", "--font", "--request-timeout", "--max-reply-bytes"})
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
}
