#pragma once

#include <map>
#include <string>
#include <vector>

namespace content {

struct CharacterInfo {
    int baseId = 0;
    std::string imageName;
    std::vector<std::string> skins; // besides "normal"
};

struct WeaponInfo {
    int baseId = 0;
    std::string imageName;
    std::string attackAnimation;
    std::string hitSound;
    std::vector<std::string> hitEffects;
};

struct EnemyInfo {
    int id = 0;
    std::string imageName;
};

struct MasterData {
    std::string avatorJson; // "GDT_avator.json" as served
    std::string weaponJson; // "GDT_weapon.json" as served
    std::vector<CharacterInfo> characters;
    std::vector<WeaponInfo> weapons;
    std::vector<EnemyInfo> enemies;
};

// Reads and checks the master sources (record lengths, field types, safe file names) and
// writes them back in one stable layout. `skinsJson` maps imageName to extra skin names.
MasterData loadMasterData(const std::string& avatorSource, const std::string& weaponSource, const std::string& enemySource,
                          const std::string& skinsSource);

} // namespace content
