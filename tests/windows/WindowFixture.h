#pragma once

#include "engine/Node.h"
#include "tests/support/SceneFixture.h"

#include <string>
#include <vector>

// A bare 960 × 640 scene with the sample content's pictures, and a player whose characters,
// weapons and parties the test writes as the server would send them.
class WindowTest : public testsupport::SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets "avators", "weapons" and "party" from JSON texts.
    void setPlayer(const std::string& avators, const std::string& weapons, const std::string& party = "[[0,0,0,0],[0,0,0,0],[0,0,0,0]]");
    // The centre of a node in scene coordinates.
    static engine::Vec2 centreOf(const engine::Node& node);
    // The characters of the visible frames named prefix + one character + ".png" under `root`,
    // read left to right ("12s40" for a level plate); empty when there are none.
    static std::string readFrames(const engine::Node& root, const std::string& prefix);
};

// A character array as the server sends it; the weapon is "[]" or a weapon array.
std::string character(int id, int level, int attribute, const std::string& name, int rarity = 3, int exp = 0,
                      const std::string& weapon = "[]", int maxLevel = 40, int overLimit = 0, int awakeCount = 0,
                      int hpGrowth = 120, int baseId = 1, const std::string& image = "sd_pellunor_001");
std::string weaponRecord(int id, int equippedBy, const std::string& name, int passives = 0, int awakeCount = 0, int level = 1,
                         int rarity = 2);
