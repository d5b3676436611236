#pragma once

#include "battle/BattleLayer.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// A logged-in player with the sample content downloaded and a fresh reference server; the
// home page and the quest map are plain stand-ins, so that a battle's end is seen as one of
// them opening.
// Battles run at fast speed with seeded chances.
class BattleTest : public testsupport::SceneTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Starts the battle of the area as the quest map does; waits for the first question cards.
    BattleLayer* startBattle(const std::string& areaId, int partyIdx = 0, bool waitForCards = true);
    BattleLayer* battle() const;
    BattleLayer* current() const { return battle(); }
    // Chooses the first card and answers it.
    bool pickAndAnswer(bool right) { return chooseCard(0) && answer(right); }
    // Frames pass until the battle is in the state (or `seconds` of game time have passed).
    bool waitForState(int state, double seconds = 30);
    // Taps card i (0 to 3) and waits for the answer buttons.
    bool chooseCard(size_t index);
    // Taps the answer button that shows the text.
    bool tapAnswer(const std::string& label);
    // Answers the current question right or wrong (normal, multi or sort).
    bool answer(bool right);
    // Runs script lines as a player script would (taps wait for a growing dialog); a failure
    // is reported with what was on screen.
    bool play(const std::string& lines);
    // The main scene shows the home page or the quest map again (the battle ended).
    bool atHome() const;
    // A canned "battleStart" reply: `waves` is the JSON array of waves, `extra` more keys.
    std::string battleReply(const std::string& waves, const std::string& extra = "") const;
    // Five "normal" questions with ids from `firstId`, each with the answer "正解<id>".
    static std::string normalQuestions(int firstId, int count = 5, const std::string& type = "normal");

    // The bout chance every battle plays with while its cards are shown, so that a test meets
    // a bout only when it asks for one (−1: the party's own chance).
    int boutChance = 0;

    std::filesystem::path dir;
    std::unique_ptr<testsupport::ServerProcess> server;
};
