#pragma once

#include "tests/main/MainSceneFixture.h"
#include "tests/support/FrameText.h"
#include "tests/support/RecordJson.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

// The main scene with the party pages registered, and a player made on the server with the
// growth kit: a fresh level-1 character (rarity 3, carrying the sword), the "sd_vessik"
// character, one at level 60, one whose experience is past its next level, one fully awakened;
// the sword and an axe with two passive skills awakened twice. His state is applied as a login
// would, so a page opens on exactly what the server holds.
class PartyPageTest : public MainSceneTest {
protected:
    void SetUp() override;
    // The starter kit the player is made with; the growth kit unless a test needs another.
    virtual std::string starterKit() const;
    void TearDown() override;

    // Sends one command for the player; the parsed reply (an object, or null on failure).
    rapidjson::Document command(const std::string& mode, const std::string& fields = "");
    // Opens the page (the main layer's page number) and waits until it is shown.
    engine::Node* openPage(int number);
    static engine::Vec2 centreOf(const engine::Node& node);
    // Frames until no transfer runs and no dialog grows.
    void settle(double seconds = 0.5);

    std::string userId;
    // Ids of the kit's characters and weapons, in the kit's order.
    std::vector<int> avatorIds;
    std::vector<int> weaponIds;
};

using testsupport::character;
using testsupport::readFrames;
using testsupport::weaponRecord;
