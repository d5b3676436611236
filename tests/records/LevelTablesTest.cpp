/*
 * Verifies the level, experience and over-limit tables of GDTUtil, the status growth computed from
 * them, and the lookup of downloaded files. The table tests compare against values written out in
 * full, so a changed entry shows up at its own level or rarity. The growth test depends on those
 * shares, since it multiplies by them and floors. The path test builds a real folder tree on disk
 * and points the shared FileUtils at it, then puts both back.
 */
#include "records/GDTUtil.h"

#include "engine/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The ends of each table, and server levels or rarities outside them taking the nearest end.
TEST(GDTUtil, TablesAtTheirEndsAndBeyond)
{
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(1), 0.3f);
    EXPECT_EQ(GDTUtil::levelExp(1), 0);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(60), 1.0f);
    EXPECT_EQ(GDTUtil::levelExp(60), 30000);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(11), 0.355f); // the step changes after level 10
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(41), 0.6625f);
    EXPECT_EQ(GDTUtil::overLimitCost(1), 10);
    EXPECT_EQ(GDTUtil::overLimitCost(5), 50);

    // Levels clamp to 1 to 60 and rarities to 1 to 5, so an out-of-range number never indexes past
    // a table.
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(0), 0.3f);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(-7), 0.3f);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(99), 1.0f);
    EXPECT_EQ(GDTUtil::levelExp(61), 30000);
    EXPECT_EQ(GDTUtil::overLimitCost(0), 10);
    EXPECT_EQ(GDTUtil::overLimitCost(6), 50);
    // Starts at 2 because level 0 is clamped to level 1, and the two would compare equal.
    for (int level = 2; level <= 60; ++level) {
        EXPECT_GT(GDTUtil::levelExp(level), GDTUtil::levelExp(level - 1)) << level;
        EXPECT_GT(GDTUtil::levelStatus(level), GDTUtil::levelStatus(level - 1)) << level;
    }
}

// Every value of the three tables, level by level and rarity by rarity.
TEST(GDTUtil, EveryTableValue)
{
    const int exp[60] = {
        0, 3, 7, 13, 22, 35, 53, 76, 106, 143, 188, 242, 306, 380, 466,
        564, 675, 800, 940, 1096, 1269, 1459, 1667, 1894, 2141, 2409, 2699, 3011, 3347, 3707,
        4092, 4503, 4941, 5407, 5901, 6424, 6978, 7563, 8179, 8828, 9511, 10228, 10980, 11769, 12595,
        13458, 14360, 15302, 16284, 17307, 18372, 19480, 20632, 21829, 23071, 24360, 25696, 27080, 28513, 30000,
    };
    // The share rises by 0.005 up to level 10, by 0.01 up to level 40, then by 0.0175 up to level
    // 59. The last step is larger, 0.0225, and lands on exactly 1.0.
    const float status[60] = {
        0.3f, 0.305f, 0.31f, 0.315f, 0.32f, 0.325f, 0.33f, 0.335f, 0.34f, 0.345f,
        0.355f, 0.365f, 0.375f, 0.385f, 0.395f, 0.405f, 0.415f, 0.425f, 0.435f, 0.445f,
        0.455f, 0.465f, 0.475f, 0.485f, 0.495f, 0.505f, 0.515f, 0.525f, 0.535f, 0.545f,
        0.555f, 0.565f, 0.575f, 0.585f, 0.595f, 0.605f, 0.615f, 0.625f, 0.635f, 0.645f,
        0.6625f, 0.68f, 0.6975f, 0.715f, 0.7325f, 0.75f, 0.7675f, 0.785f, 0.8025f, 0.82f,
        0.8375f, 0.855f, 0.8725f, 0.89f, 0.9075f, 0.925f, 0.9425f, 0.96f, 0.9775f, 1.0f,
    };
    const int overLimit[5] = {10, 20, 30, 40, 50};
    for (int level = 1; level <= 60; ++level) {
        EXPECT_EQ(GDTUtil::levelExp(level), exp[level - 1]) << level;
        EXPECT_FLOAT_EQ(GDTUtil::levelStatus(level), status[level - 1]) << level;
    }
    for (int rarity = 1; rarity <= 5; ++rarity) EXPECT_EQ(GDTUtil::overLimitCost(rarity), overLimit[rarity - 1]) << rarity;
}

// Status shares are taken in single precision and floored; huge growth values saturate.
TEST(GDTUtil, GrowthStatus)
{
    // Level 1 has share 0.3: 120 * 0.3 = 36, and 45 * 0.3 = 13.5 floors to 13.
    EXPECT_EQ(GDTUtil::growthStatus(120, 45, 1), (std::array<int, 2>{36, 13}));
    EXPECT_EQ(GDTUtil::growthStatus(120, 45, 11), (std::array<int, 2>{42, 15})); // 42.6, 15.975
    EXPECT_EQ(GDTUtil::growthStatus(-100, 0, 60), (std::array<int, 2>{-100, 0}));
    // As a float, 2147483647 rounds up to 2147483648, one more than int can hold, so the result
    // must be clamped before it is converted back.
    EXPECT_EQ(GDTUtil::growthStatus(2147483647, 0, 60)[0], 2147483647);
}

// Downloaded files are found in the main set folder only; names from data cannot leave it.
TEST(GDTUtil, PathStaysInTheMainSet)
{
    const auto root = std::filesystem::temp_directory_path() / "gdt_records_path";
    // Clears whatever an interrupted earlier run left behind, which could otherwise make a missing
    // file appear present.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "GDT" / "shader");
    std::ofstream(root / "GDT" / "a.png") << "x";
    std::ofstream(root / "GDT" / "shader" / "b.fsh") << "x";
    // This file really exists one level above the set folder, so the empty result for
    // "../outside.png" below comes from refusing the name and not from a failed search.
    std::ofstream(root / "outside.png") << "x";
    engine::FileUtils::shared().setLibraryPath(root.string());

    EXPECT_EQ(GDTUtil::path("a.png"), (root / "GDT" / "a.png").string());
    EXPECT_EQ(GDTUtil::path("shader/b.fsh"), (root / "GDT" / "shader" / "b.fsh").string());
    // "shader" exists but is a folder, and "shader//b.fsh" is refused although a file system would
    // normally resolve it to the real file.
    for (const char* name : {"missing.png", "../outside.png", "/etc/passwd", "", "shader//b.fsh", "shader"})
        EXPECT_EQ(GDTUtil::path(name), "") << name;

    // The library path is shared by the whole process, so it is reset before the folder it names
    // is deleted. The checks above are EXPECT and not ASSERT, so a failed one still reaches this
    // cleanup.
    engine::FileUtils::shared().reset();
    std::filesystem::remove_all(root);
}
