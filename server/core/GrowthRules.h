#pragma once

#include <algorithm>
#include <cstdint>

#include "server/core/Experience.h"

namespace server {

// Rainbow rings one awakening costs, by rarity 1..5.
inline constexpr int64_t kAwakeCost[5] = {10, 20, 30, 40, 50};

inline constexpr int kTopLevel = 60;
inline constexpr int kMaxAwake = 4;

// A stored cap outside 1..60 counts as the nearest end, like the client's tables (the level
// table is in Experience.h).
inline int levelCap(int64_t maxLevel) { return static_cast<int>(std::clamp<int64_t>(maxLevel, 1, kTopLevel)); }

inline int64_t awakeCost(int64_t rarity) { return kAwakeCost[std::clamp<int64_t>(rarity, 1, 5) - 1]; }

// Awakening lowers the points a character's skill needs by a tenth (at least one point), never
// below one point.
inline int64_t awakenedSkillPoints(int64_t skillPointMax) {
    return std::max<int64_t>(1, skillPointMax - std::max<int64_t>(1, skillPointMax / 10));
}

} // namespace server
