#pragma once

#include "tests/main/MainSceneFixture.h"

#include "server/core/Store.h"

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>

// The main scene against its own server, played by accounts the test makes through the game
// API, with the server's database at hand for what only operators or other players change.
class AccountTest : public MainSceneTest {
protected:
    struct Player {
        std::string userId;
        int64_t friendId = 0;
        std::string name;
    };
    static constexpr const char* kTitleText = "タイトル画面";

    void SetUp() override;
    void TearDown() override;

    // A new account with a name, made as another device would.
    Player newPlayer(const std::string& name);
    rapidjson::Document api(const std::string& mode, const Player& player, const std::string& extraJson = "");
    void inDatabase(const std::function<void(server::Session&)>& work);
    int64_t accountRow(const Player& player);

    // Plays as the player from the title: the home page after its refresh.
    void playAs(const Player& player);
    // Switches to a page and waits until it is shown and its requests are answered.
    engine::Node* openPage(int number);
    void waitIdle();
    // Taps the middle of a node where it shows.
    void tapNode(engine::Node* node);
    // Frames pass, each after the transfers in flight have ended, until `done` (at most
    // `gameSeconds` of game time): what a player sees after his tap has been answered.
    bool settles(const std::function<bool()>& done, double gameSeconds = 3);
    bool showsText(const std::string& text, double gameSeconds = 3);
    // The digits drawn by sprites of `prefix` + digit + ".png" among the node's children, left
    // to right, from x > `left` up to `right`.
    static std::string digitsOf(engine::Node* node, const std::string& prefix, float left = -1e9f, float right = 1e9f);

    std::unique_ptr<server::Store> store;
};
