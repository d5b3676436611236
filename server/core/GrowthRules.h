#pragma once

#include <algorithm>
#include <cstdint>

namespace server {

// Total experience at which each level (1..60) begins; the client computes its costs from the
// same table.
inline constexpr int64_t kLevelExp[60] = {
    0,     3,     7,     13,    22,    35,    53,    76,    106,   143,   188,   242,   306,   380,   466,
    564,   675,   800,   940,   1096,  1269,  1459,  1667,  1894,  2141,  2409,  2699,  3011,  3347,  3707,
    4092,  4503,  4941,  5407,  5901,  6424,  6978,  7563,  8179,  8828,  9511,  10228, 10980, 11769, 12595,
    13458, 14360, 15302, 16284, 17307, 18372, 19480, 20632, 21829, 23071, 24360, 25696, 27080, 28513, 30000,
};

// Rainbow rings one awakening costs, by rarity 1..5.
inline constexpr int64_t kAwakeCost[5] = {10, 20, 30, 40, 50};

inline constexpr int kTopLevel = 60;
inline constexpr int kMaxAwake = 4;

// A stored cap outside 1..60 counts as the nearest end, like the client's tables.
inline int levelCap(int64_t maxLevel) { return static_cast<int>(std::clamp<int64_t>(maxLevel, 1, kTopLevel)); }

// The highest level n <= cap whose threshold the experience has reached.
inline int levelForExp(int64_t exp, int cap) {
    int level = 1;
    while (level < cap && kLevelExp[level] <= exp) ++level;
    return level;
}

inline int64_t awakeCost(int64_t rarity) { return kAwakeCost[std::clamp<int64_t>(rarity, 1, 5) - 1]; }

// Awakening lowers the points a character's skill needs by a tenth (at least one point), never
// below one point.
inline int64_t awakenedSkillPoints(int64_t skillPointMax) {
    return std::max<int64_t>(1, skillPointMax - std::max<int64_t>(1, skillPointMax / 10));
}

} // namespace server
