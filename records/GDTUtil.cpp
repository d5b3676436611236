/*
 * Holds the level and awakening tables and finds downloaded files. The lookups go through
 * clampedAt, which turns a level or rarity counted from 1 into an index in range. path checks the
 * disk on each call, so a file that arrives later is found the next time.
 */
#include "records/GDTUtil.h"

#include "engine/FileUtils.h"
#include "engine/Value.h"

#include <algorithm>
#include <cmath>

// Totals, not steps: level 10 begins at 143, which is 37 after the 106 of level 9.
const std::array<int, GDTUtil::kMaxLevel> GDTUtil::LEVEL_EXP = {
    0,     3,     7,     13,    22,    35,    53,    76,    106,   143,   188,   242,   306,   380,   466,
    564,   675,   800,   940,   1096,  1269,  1459,  1667,  1894,  2141,  2409,  2699,  3011,  3347,  3707,
    4092,  4503,  4941,  5407,  5901,  6424,  6978,  7563,  8179,  8828,  9511,  10228, 10980, 11769, 12595,
    13458, 14360, 15302, 16284, 17307, 18372, 19480, 20632, 21829, 23071, 24360, 25696, 27080, 28513, 30000,
};

// The share grows by 0.005 a level up to level 10, by 0.01 up to level 40, then by 0.0175, with a
// last step of 0.0225 to reach 1.
const std::array<float, GDTUtil::kMaxLevel> GDTUtil::LEVEL_STATUS = {
    0.3f,    0.305f, 0.31f,   0.315f, 0.32f,   0.325f, 0.33f,   0.335f, 0.34f,   0.345f, 0.355f,  0.365f,
    0.375f,  0.385f, 0.395f,  0.405f, 0.415f,  0.425f, 0.435f,  0.445f, 0.455f,  0.465f, 0.475f,  0.485f,
    0.495f,  0.505f, 0.515f,  0.525f, 0.535f,  0.545f, 0.555f,  0.565f, 0.575f,  0.585f, 0.595f,  0.605f,
    0.615f,  0.625f, 0.635f,  0.645f, 0.6625f, 0.68f,  0.6975f, 0.715f, 0.7325f, 0.75f,  0.7675f, 0.785f,
    0.8025f, 0.82f,  0.8375f, 0.855f, 0.8725f, 0.89f,  0.9075f, 0.925f, 0.9425f, 0.96f,  0.9775f, 1.0f,
};

const std::array<int, 5> GDTUtil::OVER_LIMIT = {10, 20, 30, 40, 50};

namespace {

template <class T, size_t N>
T clampedAt(const std::array<T, N>& table, int oneBased)
{
    // 0 becomes 1 and reads element 0; 99 in a table of 60 becomes 60 and reads element 59.
    return table[static_cast<size_t>(std::clamp(oneBased, 1, static_cast<int>(N)) - 1)];
}

} // namespace

int GDTUtil::levelExp(int level) { return clampedAt(LEVEL_EXP, level); }
float GDTUtil::levelStatus(int level) { return clampedAt(LEVEL_STATUS, level); }
int GDTUtil::overLimitCost(int rarity) { return clampedAt(OVER_LIMIT, rarity); }

std::array<int, 2> GDTUtil::growthStatus(int hpGrowth, int attackGrowth, int level)
{
    // At level 1 the share is 0.3, so growths of 1005 and 333 give 301.5 and 99.9, floored to 301
    // and 99.
    const float share = levelStatus(level);
    return {engine::toInt32(std::floor(static_cast<float>(hpGrowth) * share)),
            engine::toInt32(std::floor(static_cast<float>(attackGrowth) * share))};
}

std::string GDTUtil::path(const std::string& name)
{
    if (!engine::FileUtils::isConfinedRelativePath(name)) return {};
    const std::string& library = engine::FileUtils::shared().libraryPath();
    if (library.empty()) return {};
    // No slash is added before "GDT/", so libraryPath must end in one.
    std::string full = library + "GDT/" + name;
    return engine::FileUtils::fileExists(full) ? full : std::string();
}
