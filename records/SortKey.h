#pragma once

namespace records {

// The value character and weapon lists sort by: 1000 id, 1001 rarity, 1002 level, 1003 hit
// points, 1004 attack; other keys 0.
inline int sortValue(int key, int id, int rarity, int level, int hp, int attack)
{
    switch (key) {
    case 1000: return id;
    case 1001: return rarity;
    case 1002: return level;
    case 1003: return hp;
    case 1004: return attack;
    default: return 0;
    }
}

} // namespace records
