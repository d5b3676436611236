#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace content {

// What the battle sources may name, taken from the rest of the content.
struct BattleSetInputs {
    std::string enemySource;  // master/enemy.json
    std::string weaponSource; // master/weapon.json
    std::vector<std::pair<std::string, std::string>> maps; // quest map file name ("story_X.dat"), text
    std::set<std::string> setPictures;  // picture files of the GDT set
    std::set<std::string> sounds;       // sounds of the application and of the GDT set
};

// The reference server's battle catalog, compiled from sources/battles/ (one file per area; test
// areas in battles/test/), sources/quiz/, sources/lua/ and sources/support_members.json: every
// battle area of the maps gets its waves, music, background, drops and questions, all checked.
// Test areas hold deliberately broken battles and are checked only for what the server itself needs.
std::string buildBattleCatalog(const std::string& sourceDir, const BattleSetInputs& inputs);

} // namespace content
