/*
 * Builds character and weapon records as positional JSON arrays by joining strings. A value is
 * known by its place alone, so an element added or dropped shifts all that follow it. Names and
 * images go in unescaped and must hold no quote or backslash, while the weapon argument goes in as
 * raw JSON, which lets the result of weaponRecord be nested in a character.
 */
#include "tests/support/RecordJson.h"

namespace testsupport {

std::string character(int id, int level, int attribute, const std::string& name, int rarity, int exp, const std::string& weapon,
                      int maxLevel, int overLimit, int awakeCount, int hpGrowth, int baseId, const std::string& image)
{
    const std::string n = std::to_string(id);
    return "[" + n + "," + std::to_string(baseId) + "," + std::to_string(exp) + "," + std::to_string(level) + ",20,50," +
           std::to_string(overLimit) + "," + std::to_string(rarity) + ",\"" + image + "\",\"" + name + "\",\"\"," +
           std::to_string(attribute) + "," + std::to_string(hpGrowth) + ",45,\"\"," + std::to_string(maxLevel) +
           ",\"attack\",5,150,1,-1,[],"
           + weapon + ",\"normal\",\"ribbon\",[]," + std::to_string(awakeCount) + "]";
}

std::string weaponRecord(int id, int equippedBy, const std::string& name, int passives, int awakeCount, int level, int rarity)
{
    std::string skills = "[";
    for (int i = 0; i < passives; ++i) skills += std::string(i ? "," : "") + "[\"combo\"," + std::to_string(3 + i) + ",\"damegeUp\",10]";
    // Two passives give entries with 3 and 4 and then null, four give no null, and none gives
    // [null].
    skills += passives < 4 ? std::string(passives ? "," : "") + "null]" : "]";
    return "[" + std::to_string(id) + ",101,0," + std::to_string(level) + ",30,20,0," + std::to_string(rarity) +
           ",\"wp_sword_001\",\"" + name + "\",10,15,\"attack_slash_01\",\"move\",0,0,40," + std::to_string(equippedBy) +
           ",2,[]," + skills + ",\"se_melee_chop_1.mp3\"," + std::to_string(awakeCount) + "]";
}

} // namespace testsupport
