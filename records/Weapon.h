#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "records/PassiveSkill.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

// A weapon the player owns, a master entry, or the weapon an enemy carries. A node only so
// that it shares the character's colour and opacity handling; it is used as a record.
class Weapon : public engine::Node {
public:
    // Numbers 0, texts empty, no lists.
    static Weapon* create();
    // From a weapon array; missing or mistyped elements take 0, "" or empty lists. None
    // when there is no array.
    static Weapon* load(const engine::Array* data);
    // The first owned weapon whose element 0 is `id`; none when no owned weapon matches.
    static Weapon* loadFromId(int id);

    // [⌊hpGrowth × m⌋, ⌊attackGrowth × m⌋], m the status share of the level.
    std::array<int, 2> levelStatus(int level) const;
    // The value lists sort by: 1000 id, 1001 rarity, 1002 level, 1003 hp, 1004 attack.
    int sortNum(int key) const;
    // One text per passive skill, in order.
    std::vector<std::string> skillText() const;
    // The weapon's thumbnail (tag 1000 at (90, 87.5)); a stand-in picture when the file is
    // missing, so callers always get a sprite.
    engine::Sprite* thumbnailImage() const;

    std::string kindName() const override { return "Weapon"; }

    int id = 0;
    int baseId = 0;
    int exp = 0;
    int level = 0;
    int attack = 0; // bonus it gives
    int hp = 0;     // bonus it gives
    int overLimit = 0;
    int rarity = 0;
    std::string imageName;
    std::string name;
    int hpGrowth = 0;
    int attackGrowth = 0;
    std::string attackAnimation;
    std::string motionName;
    int storedNumber14 = 0; // stored, not read
    int storedNumber15 = 0;
    int maxLevel = 0;
    int equippedBy = 0; // id of the owned character carrying it; 0 = none
    int attribute = 0;
    // Entries [effect name, x, y] shown on a target its bearer hits.
    engine::RefPtr<engine::Array> hitEffects;
    // In data order; the first awakeCount of them are unlocked.
    std::vector<engine::RefPtr<PassiveSkill>> passives;
    std::string hitSound;
    int awakeCount = 0;
};
