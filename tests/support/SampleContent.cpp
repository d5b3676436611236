/*
 * Finds the sample content in the build tree, and writes a much smaller content folder for tests
 * that want their own. The constructor sets both paths first and then writes all files under them,
 * with the starter kit beside the content folder, not inside it.
 */
#include "tests/support/SampleContent.h"

#include "tests/support/TempDir.h"

#include <cstdlib>

namespace testsupport {

std::filesystem::path sampleContentDir()
{
    const char* binaryDir = std::getenv("GDT_BINARY_DIR");
    // Without the variable the path is relative to the current directory.
    return std::filesystem::path(binaryDir ? binaryDir : ".") / "tests" / "support" / "sample-content";
}

// The ids 1, 2 and 101 are keys of the master files the constructor writes; a kit naming other ids
// has no record there.
const char* const StarterContent::kDefaultStarter = R"({"avators": [1, 2], "weapons": [101], "equip": {"1": 101},
        "ring": 500, "ringRainbow": 3, "key": 7,
        "presents": [{"kind": "key", "amount": 10, "message": "welcome"}],
        "tutorial": ["firstGacha"]})";

StarterContent::StarterContent(const std::filesystem::path& root, const std::string& starterJson)
    : contentDir(root / "content"), starterFile(root / "starter.json")
{
    writeFile(contentDir / "GDT" / "GDT_avator.json", R"({
        "1": [1, 1, 0, 1, 0, 0, 0, 3, "sd_pellunor_001", "ペルノール", "", 1, 120, 45, "", 40, "attack", 5, 150, 1, -1, [], [], "", "ribbon", [], 0],
        "2": [2, 2, 0, 1, 0, 0, 0, 2, "sd_tarquel_001", "タルケル", "", 2, 160, 38, "", 40, "heal", 6, 30, 1, -2, [], [], "normal", "ribbon", [], 0]
    })");
    writeFile(contentDir / "GDT" / "GDT_weapon.json", R"({
        "101": [101, 101, 0, 1, 30, 20, 0, 1, "wp_sword_001", "鉄の剣", 10, 15, "attack_slash_01", "move", 0, 0, 40, 0, 2, [], [], "se_melee_chop_1.mp3", 0]
    })");
    writeFile(contentDir / "info.dat", R"({"maintenance": "", "version": 1.1, "lastinfo": 1})");
    writeFile(contentDir / "GDTNews" / "index.html", "<html><body>news</body></html>");
    writeFile(starterFile, starterJson);
}

} // namespace testsupport
