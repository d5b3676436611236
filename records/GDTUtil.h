#pragma once

#include <array>
#include <string>

// Program-wide lookups: the fixed level tables and where downloaded content of the main set
// lives.
class GDTUtil {
public:
    static constexpr int kMaxLevel = 60;

    // Total experience at which level n begins: element n − 1.
    static const std::array<int, kMaxLevel> LEVEL_EXP;
    // Share of its growth values a record has at level n: element n − 1.
    static const std::array<float, kMaxLevel> LEVEL_STATUS;
    // Rainbow rings one awakening costs, by rarity 1 to 5.
    static const std::array<int, 5> OVER_LIMIT;

    // Lookups by level or rarity. Server values outside the tables take the nearest end, so
    // a level of 0 or 99 can never read past a table.
    static int levelExp(int level);
    static float levelStatus(int level);
    static int overLimitCost(int rarity);
    // [⌊hpGrowth × m⌋, ⌊attackGrowth × m⌋] with m the status share of the level, in single
    // precision like the factors themselves.
    static std::array<int, 2> growthStatus(int hpGrowth, int attackGrowth, int level);

    // The local path of a downloaded file of the set "GDT": the library directory + "GDT/" +
    // name when that file exists; empty otherwise, and for names that would leave the set
    // folder (they come from server data).
    static std::string path(const std::string& name);
};
