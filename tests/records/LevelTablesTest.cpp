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

    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(0), 0.3f);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(-7), 0.3f);
    EXPECT_FLOAT_EQ(GDTUtil::levelStatus(99), 1.0f);
    EXPECT_EQ(GDTUtil::levelExp(61), 30000);
    EXPECT_EQ(GDTUtil::overLimitCost(0), 10);
    EXPECT_EQ(GDTUtil::overLimitCost(6), 50);
    for (int level = 2; level <= 60; ++level) {
        EXPECT_GT(GDTUtil::levelExp(level), GDTUtil::levelExp(level - 1)) << level;
        EXPECT_GT(GDTUtil::levelStatus(level), GDTUtil::levelStatus(level - 1)) << level;
    }
}

// Status shares are taken in single precision and floored; huge growth values saturate.
TEST(GDTUtil, GrowthStatus)
{
    EXPECT_EQ(GDTUtil::growthStatus(120, 45, 1), (std::array<int, 2>{36, 13}));
    EXPECT_EQ(GDTUtil::growthStatus(120, 45, 11), (std::array<int, 2>{42, 15})); // 42.6, 15.975
    EXPECT_EQ(GDTUtil::growthStatus(-100, 0, 60), (std::array<int, 2>{-100, 0}));
    EXPECT_EQ(GDTUtil::growthStatus(2147483647, 0, 60)[0], 2147483647);
}

// Downloaded files are found in the main set folder only; names from data cannot leave it.
TEST(GDTUtil, PathStaysInTheMainSet)
{
    const auto root = std::filesystem::temp_directory_path() / "gdt_records_path";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "GDT" / "shader");
    std::ofstream(root / "GDT" / "a.png") << "x";
    std::ofstream(root / "GDT" / "shader" / "b.fsh") << "x";
    std::ofstream(root / "outside.png") << "x";
    engine::FileUtils::shared().setLibraryPath(root.string());

    EXPECT_EQ(GDTUtil::path("a.png"), (root / "GDT" / "a.png").string());
    EXPECT_EQ(GDTUtil::path("shader/b.fsh"), (root / "GDT" / "shader" / "b.fsh").string());
    for (const char* name : {"missing.png", "../outside.png", "/etc/passwd", "", "shader//b.fsh", "shader"})
        EXPECT_EQ(GDTUtil::path(name), "") << name;

    engine::FileUtils::shared().reset();
    std::filesystem::remove_all(root);
}
