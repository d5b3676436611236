/*
 * Drives the story list page from the outside: each test fills the shared GlobalConfig, opens the
 * list through the fixture's openStoryList and then looks up buttons by frame name or taps them.
 * The config outlives a page, so the flags and parties have to be set before the list is opened,
 * and the tests that loop over cases reset what they depend on at the start of every round. Where
 * a tap leads to another page, a probe page stands in for it and shows the page number and
 * parameters it was given.
 */
#include "StoryPagesFixture.h"

#include "engine/Array.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "script/util/TKSutil.h"
#include "script/PageStory.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

using namespace engine;

// Each cleared area of the first map opens one more story line, in a fixed order, whatever
// order the flags came in.
TEST_F(StoryPagesTest, StoryListShowsTheOpenedLinesInOrder)
{
    // One round: the clear flags to set, then the lines expected from top to bottom. Bras is
    // expected even with no flag set, and Bras_Bras_0012_clear adds no line of its own.
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{}, {"Bras"}},
        {{"Bras_Bras_0024_clear"}, {"Bras", "Vessik"}},
        {{"Bras_Bras_0059_clear", "Bras_Bras_0026_clear"}, {"Bras", "Odry", "Pellunor"}},
        {{"Bras_Bras_0066_clear", "Bras_Bras_0012_clear"}, {"Bras", "Tarquel"}},
        {{"Bras_Bras_0066_clear", "Bras_Bras_0059_clear", "Bras_Bras_0026_clear", "Bras_Bras_0024_clear"},
         {"Bras", "Vessik", "Odry", "Pellunor", "Tarquel"}},
    };
    const char* all[] = {"Bras", "Vessik", "Odry", "Pellunor", "Tarquel"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.back());
        // Without this a flag from an earlier round would stay set, and Vessik from the second
        // case would also show in the third.
        GlobalConfig::sharedObject()->clearFlg->clear();
        for (const auto& flag : c.flags) GlobalConfig::sharedObject()->clearFlg->setBool(flag, true);
        ASSERT_NE(openStoryList(), nullptr);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            Node* button = driver.findByFrame("story_" + c.shown[i] + ".png");
            ASSERT_NE(button, nullptr) << c.shown[i];
            // The middle of the button in world coordinates, so the check doesn't depend on the
            // button's anchor or its parent's position.
            Vec2 at = button->convertToWorldSpace({button->contentSize().width / 2, button->contentSize().height / 2});
            EXPECT_FLOAT_EQ(at.x, 480);
            // Lines close up with no gap for a hidden one: in the fourth case Tarquel has index 1
            // and is expected at 530 - 95 = 435, while in the fifth it has index 4.
            EXPECT_FLOAT_EQ(at.y, 530 - 95 * static_cast<float>(i));
        }
        // The lines not expected in this round must not be visible, otherwise a page that showed
        // all five would pass the loop above.
        for (const char* key : all) {
            if (std::find(c.shown.begin(), c.shown.end(), key) == c.shown.end()) {
                EXPECT_FALSE(driver.isFrameVisible(std::string("story_") + key + ".png")) << key;
            }
        }
        EXPECT_TRUE(driver.isFrameVisible("story_base.png") || driver.findByFrame("story_base.png") != nullptr);
    }
    // All five: the last one 95 × 4 below the first.
    Node* last = driver.findByFrame("story_Tarquel.png");
    // Relies on the last case in the table opening all five lines, because its page is the one
    // still on screen here.
    EXPECT_FLOAT_EQ(last->convertToWorldSpace({0, last->contentSize().height / 2}).y, 150);
}

TEST_F(StoryPagesTest, TappingALineOpensItsQuestMap)
{
    GlobalConfig::sharedObject()->clearFlg->setBool("Bras_Bras_0024_clear", true);
    ASSERT_NE(openStoryList(), nullptr);
    // Between the buttons nothing happens.
    driver.tap({480, 483});
    // Gives a page change half a second to start, so that staying on the story page means
    // something.
    driver.advanceTime(0.5);
    EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageStory);
    // Also makes the sound check after the real tap meaningful, as the select sound is known not
    // to be the last one yet.
    EXPECT_NE(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);

    ASSERT_TRUE(driver.tapFrame("story_Vessik.png"));
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
    ProbePage* map = waitForPage(MainLayer::kPageQuestMap);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->params, nullptr);
    EXPECT_EQ(map->params->getString("target"), "Vessik");
}

// A main party whose first entry is not a positive number has no leader: the player is sent
// to the formation page. A missing party or index counts the same.
TEST_F(StoryPagesTest, NoLeaderShowsTheAlertAndItsButtonOpensFormation)
{
    struct Case {
        const char* name;
        // JSON text: the outer array holds the parties, each inner one its members with the leader
        // first.
        const char* parties;
        // Zero-based index into the parties. With [[4], [0, 2]] and 1 the leader read is 0, so the
        // alert shows although the first party has a leader.
        int mainParty;
        bool alert;
    };
    const Case cases[] = {
        {"leader", "[[4, 0, 0]]", 0, false},
        {"leader 0", "[[0, 3, 0]]", 0, true},
        {"second party without leader", "[[4], [0, 2]]", 1, true},
        {"index past the parties", "[[4]]", 2, true},
        {"negative index", "[[4]]", -1, true},
        {"party not an array", "[7]", 0, true},
        {"empty party", "[[]]", 0, true},
        {"leader as text", "[[\"4\"]]", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalConfig* config = GlobalConfig::sharedObject();
        rapidjson::Document parties;
        parties.Parse(c.parties);
        config->party = TKSutil::json2array(parties);
        config->mainParty = c.mainParty;
        // Cleared in every round, so that finding the flag below proves this opening of the page
        // set it.
        config->tutorialFlg->clear();
        ASSERT_NE(openStoryList(), nullptr);
        if (!c.alert) {
            driver.advanceTime(0.5);
            EXPECT_FALSE(driver.isTextVisible(PageStory::kLeaderMessage));
            EXPECT_TRUE(config->tutorialFlg->has(PageStory::kTutorial));
            continue;
        }
        ASSERT_TRUE(driver.waitForText(PageStory::kLeaderMessage, 2));
        EXPECT_TRUE(driver.isTextVisible(PageStory::kLeaderTitle));
        // The dialog takes touches once it has grown.
        driver.advanceTime(0.5);
        ASSERT_TRUE(driver.tapText("OK"));
        ProbePage* formation = waitForPage(MainLayer::kPageFormation);
        EXPECT_NE(formation, nullptr);
        // Closed before the next round, where a leftover alert could satisfy the wait for the same
        // message.
        GDTAlert::close();
    }
}
