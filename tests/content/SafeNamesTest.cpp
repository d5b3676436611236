/*
 * Checks that names which could lead out of their folder are refused at three points: by the two
 * name predicates, by the manifest and master data parsers, and by the writer of the output tree.
 * The predicates answer false, while the parsers and the writer throw ContentError. Accepted
 * inputs stand beside the refused ones, so a check that refused everything would fail too.
 */
#include "content/core/ContentError.h"
#include "content/core/Manifest.h"
#include "content/core/MasterData.h"
#include "content/core/OutputWriter.h"
#include "content/core/SafeName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace content;

// Names from the sources end up as paths under the output folders: only plain relative names pass.
TEST(SafeName, RefusesNamesThatLeaveTheirFolder)
{
    struct Case {
        std::string name;
        bool relative; // may be written under the application folder
        bool setFile;  // may be a file of a flat content set
    };
    // A dot pair inside a longer component passes (point_..png), but a component that is exactly
    // .. does not. The explicit length 7 keeps the bytes after the NUL; without it the string
    // would end at "a" and test nothing new.
    const Case cases[] = {
        {"GDT_ok.png", true, true},
        {"shader/MaskPositive.fsh", true, false},
        {"point_..png", true, true},
        {"", false, false},
        {"/etc/passwd", false, false},
        {"..", false, false},
        {"../GDT_ok.png", false, false},
        {"a/../../b.png", false, false},
        {"a//b.png", false, false},
        {"a/", false, false},
        {"./a.png", false, false},
        {"a\\b.png", false, false},
        {std::string("a\0b.png", 7), false, false},
        {"a\nb.png", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeRelativeName(c.name), c.relative) << c.name;
        EXPECT_EQ(isSafeSetFileName(c.name), c.setFile) << c.name;
    }
}

TEST(SafeName, ManifestAndMasterDataRefuseEscapingNames)
{
    EXPECT_THROW(parseManifest("@atlas GDT_images\nframe ../evil.png 10x10 button\n", "m"), ContentError);
    EXPECT_THROW(parseManifest("@atlas ../evil\nframe ok.png 10x10 button\n", "m"), ContentError);
    EXPECT_THROW(parseManifest("@atlas GDT_images\nframe sub/ok.png 10x10 button\n", "m"), ContentError);
    EXPECT_NO_THROW(parseManifest("@atlas GDT_images\nframe ok.png 10x10 button ＯＫ\n", "m"));

    const std::string weapons = R"({"101": [101, 101, 0, 1, 30, 20, 0, 1, "wp", "n", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "se.mp3", 0]})";
    const std::string goodAvator =
        R"({"1": [1, 1, 0, 1, 0, 0, 0, 3, "sd_a", "A", "", 1, 120, 45, "", 40, "attack", 5, 150, 1, -1, [], [], "normal", "", [], 0]})";
    EXPECT_NO_THROW(loadMasterData(goodAvator, weapons, "[]", "{}"));
    std::string escaping = goodAvator;
    // The 4 is the length of "sd_a". The text must occur in the row, since replace throws
    // std::out_of_range when find returns npos.
    escaping.replace(escaping.find("sd_a"), 4, "../../sd_a");
    EXPECT_THROW(loadMasterData(escaping, weapons, "[]", "{}"), ContentError);
    std::string badSound = weapons;
    badSound.replace(badSound.find("se.mp3"), 6, "/tmp/se.mp3");
    EXPECT_THROW(loadMasterData(goodAvator, badSound, "[]", "{}"), ContentError);
    EXPECT_THROW(loadMasterData(goodAvator, weapons, "[]", R"({"sd_a": ["../x"]})"), ContentError);
}

TEST(SafeName, OutputTreeRefusesEscapingPaths)
{
    auto root = std::filesystem::temp_directory_path() / "gdt-content-safe-test";
    // The folder name is fixed, so leftovers of an aborted run are cleared first.
    std::filesystem::remove_all(root);
    EXPECT_THROW(writeTree(root, {{"../outside.txt", {1, 2, 3}}}), ContentError);
    // This is where ../outside.txt would land, so the throw must come before that file is written.
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "outside.txt"));
    std::filesystem::remove_all(root);
}
