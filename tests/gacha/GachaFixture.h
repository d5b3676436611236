#pragma once

#include "engine/Node.h"
#include "tests/support/SampleContent.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/ServerProcess.h"

#include <rapidjson/document.h>

#include <filesystem>
#include <memory>
#include <string>

class MainLayer;
class PageGacha;
class PageShop;
class GachaResult;

// The game with the sample content against a seeded reference server whose test lotteries are
// on; the player's account is made through the game's own client before the main scene opens.
class GachaSceneTest : public testsupport::SceneTest {
protected:
    // The starter kit of a new player without characters (keys as given).
    static std::string newcomerKit(int keys) { return R"({"key": )" + std::to_string(keys) + R"(, "ring": 100})"; }

    void SetUp() override;
    void TearDown() override;
    // Starts the server (starter kit text, or the server's own kit when empty) and logs in a new
    // player with a name, so the home page asks nothing.
    void startServer(const std::string& starterJson = {});
    // Sends one command as the player through the game's client; the parsed reply.
    bool command(const std::string& mode, const std::string& extraJson, rapidjson::Document& reply);
    // The main scene on the lottery page, its list loaded.
    PageGacha* openGacha();
    PageGacha* gachaPage() const;
    GachaResult* result() const;
    PageShop* shop() const;
    // Brings the banner of the lottery on screen (scrolling like a player) and taps its child.
    bool tapBannerButton(const std::string& lottery, int childTag);
    // Taps the centre of a node.
    void tapNode(engine::Node* node);
    // Frames until the result presentation reaches the state.
    bool untilState(int state, double seconds = 30);
    int menuKeys() const;

    std::filesystem::path dir;
    std::unique_ptr<testsupport::ServerProcess> server;
};
