#pragma once

#include "tests/main/MainSceneFixture.h"
#include "tests/support/FrameText.h"
#include "tests/support/RecordJson.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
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

// Screen rectangles of nodes, for layout checks.
inline engine::Rect worldRect(const engine::Node& node)
{
    const engine::Vec2 a = node.convertToWorldSpace({0, 0});
    const engine::Vec2 b = node.convertToWorldSpace({node.contentSize().width, node.contentSize().height});
    return engine::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

inline bool inside(const engine::Rect& inner, const engine::Rect& outer)
{
    return inner.origin.x >= outer.origin.x - 0.5f && inner.origin.y >= outer.origin.y - 0.5f &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.5f &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.5f;
}

inline bool overlap(const engine::Rect& a, const engine::Rect& b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

using testsupport::character;
using testsupport::readFrames;
using testsupport::weaponRecord;
