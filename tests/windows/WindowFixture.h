#pragma once

#include "engine/Node.h"
#include "tests/support/FrameText.h"
#include "tests/support/RecordJson.h"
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
};

using testsupport::character;
using testsupport::readFrames;
using testsupport::weaponRecord;
