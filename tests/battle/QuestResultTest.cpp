#include "battle/QuestResult.h"

#include "BattleWindowFixture.h"
#include "engine/Array.h"
#include "engine/Value.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

class QuestResultTest : public BattleWindowTest {
protected:
    Node* owner()
    {
        Node* node = Node::create();
        scene->addChild(node);
        return node;
    }
};

TEST_F(QuestResultTest, ListsTheQuestsAndCallsBackAfterOK)
{
    Array* messages = Array::create();
    messages->add(String::create("クエスト「はじめての勝利」達成"));
    messages->add(String::create("クエスト「三連勝」達成"));
    int calls = 0;
    Node* node = owner();
    node->addChild(QuestResult::create(messages, node, [&] { ++calls; }));
    driver.advanceTime(0.3);
    EXPECT_TRUE(driver.isTextVisible("クエストクリア！"));
    EXPECT_TRUE(driver.isTextVisible("クエスト「はじめての勝利」達成\nクエスト「三連勝」達成\n")) << driver.describeScreen();
    driver.advanceTime(1);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_TRUE(node->children().empty());
}

// What the caller does next (the result messages of a battle are dialogs too) must not be
// dropped because the quest dialog still counted as open.
TEST_F(QuestResultTest, NextDialogOfTheCallerIsShown)
{
    Array* messages = Array::create();
    messages->add(String::create("クエスト達成"));
    Node* node = owner();
    node->addChild(QuestResult::create(messages, node, [] { GDTAlert::show("", "経験値を獲得しました", "", "ＯＫ", nullptr, nullptr); }));
    driver.advanceTime(0.3);
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.5);
    EXPECT_TRUE(driver.isTextVisible("経験値を獲得しました")) << driver.describeScreen();
}

TEST_F(QuestResultTest, WithoutMessagesCallsBackAtOnce)
{
    int calls = 0;
    Node* node = owner();
    node->addChild(QuestResult::create(Array::create(), node, [&] { ++calls; }));
    driver.advanceFrames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_TRUE(node->children().empty());
}

} // namespace

namespace {

// The player state opens the window for a reply's completed quests; closing it hands over to
// the caller, which goes on to the next window (here a tutorial).
TEST_F(QuestResultTest, ReplyWithCompletedQuestsChainsIntoTheNextWindow)
{
    QuestResult::installPresenter(*config);
    std::vector<std::string> tutorials;
    config->presenters.showTutorial = [&](const std::string& key, std::function<void()>) { tutorials.push_back(key); };
    rapidjson::Document reply;
    reply.Parse(R"({"success": true, "ring": 30, "questComplete": ["クエスト「初勝利」達成"], "tutorial": ["ringGet"]})");
    Node* node = owner();
    config->updateUserInfoQuestSelector(reply, node, [&] { config->tutorial("mission", false); });
    driver.advanceTime(0.3);
    EXPECT_TRUE(driver.isTextVisible("クエスト「初勝利」達成\n"));
    EXPECT_TRUE(tutorials.empty());
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    driver.advanceTime(0.3);
    EXPECT_EQ(tutorials, std::vector<std::string>{"mission"});
    EXPECT_EQ(config->ring, 30);

    // Without a node nothing could close a window: the caller goes on at once.
    int calls = 0;
    config->updateUserInfoQuestSelector(reply, nullptr, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

} // namespace
