#pragma once

#include <string>

namespace testsupport {

// A character array as the server sends it; the weapon is "[]" or a weapon array.
std::string character(int id, int level, int attribute, const std::string& name, int rarity = 3, int exp = 0,
                      const std::string& weapon = "[]", int maxLevel = 40, int overLimit = 0, int awakeCount = 0,
                      int hpGrowth = 120, int baseId = 1, const std::string& image = "sd_pellunor_001");
// A weapon array with `passives` passive skills (a null ends a shorter list).
std::string weaponRecord(int id, int equippedBy, const std::string& name, int passives = 0, int awakeCount = 0, int level = 1,
                         int rarity = 2);

} // namespace testsupport
