/*
 * Checks how a mission window shows clear marks and the completion stamp, and what it answers when
 * closed. Each test goes through open(), which builds missions from a list of states, puts the
 * window in the scene and runs the clock 0.35 s, so later times count on from there. Taps go to
 * points taken from tagged children of the frame, and the callback stores what comes back in the
 * fixture's Answers object. State 2 stands for cleared earlier, 1 for earned in this battle and 0
 * for still open.
 */
#include "battle/MissionWindow.h"

#include "BattleWindowFixture.h"
#include "engine/Sprite.h"
#include "engine/Value.h"

#include <optional>

using namespace engine;

namespace {

struct Answers : Ref {
    std::vector<int> results;
};

class MissionWindowTest : public BattleWindowTest {
protected:
    // Makes one mission for each state, with the types repeating every three entries: {1, 2, 1}
    // gives nodead in state 1, noskill in state 2 and nodamege in state 1. An empty list gives a
    // window without missions.
    MissionWindow* open(std::vector<int> states, bool hideBack = false, bool withTarget = true)
    {
        std::vector<RefPtr<Mission>> missions;
        const char* types[] = {"nodead", "noskill", "nodamege"};
        for (size_t k = 0; k < states.size(); ++k) {
            Mission* mission = Mission::create("area1", nullptr, *Dictionary::create());
            mission->type = types[k % 3];
            mission->state = states[k];
            missions.emplace_back(mission);
        }
        // The callback is passed even when the target is null, so a test can tell what the missing
        // target alone changes.
        MissionWindow* window = MissionWindow::create(withTarget ? answers.get() : nullptr,
                                                      [a = answers.get()](Ref* r) {
                                                          // A null or an object of another class is not
                                                          // recorded, so an empty list means that no Integer
                                                          // came back, not strictly that no call was made.
                                                          if (auto* i = dynamic_cast<Integer*>(r)) a->results.push_back(i->value());
                                                      },
                                                      3, missions, hideBack);
        window->setPosition({480, 320});
        scene->addChild(window);
        driver.advanceTime(0.35);  // faded in and moved
        return window;
    }
    static Vec2 centreOf(Node* node)
    {
        return node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2});
    }

    RefPtr<Answers> answers = makeAutoreleased<Answers>();
};

TEST_F(MissionWindowTest, ShowsMissionTextsAndEarlierClearsAtOnce)
{
    MissionWindow* window = open({2, 2});
    EXPECT_TRUE(driver.isTextVisible("誰も倒れずにクリア"));
    EXPECT_TRUE(driver.isTextVisible("スキルを使わずにクリア"));
    Node* complete = window->frame()->childByTag(MissionWindow::kCompleteTag);
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->isVisible());
    EXPECT_FLOAT_EQ(complete->scaleX(), 1);
    EXPECT_TRUE(window->frame()->childByTag(MissionWindow::kClearTag + 1)->isVisible());
}

// Marks earned in this battle appear one by one, the completion stamp after the last of them.
TEST_F(MissionWindowTest, NewMarksAndStampArriveInTurn)
{
    MissionWindow* window = open({1, 2, 1});  // 0.35 s have passed
    Node* frame = window->frame();
    Node* first = frame->childByTag(MissionWindow::kClearTag + 0);
    Node* earlier = frame->childByTag(MissionWindow::kClearTag + 1);
    Node* last = frame->childByTag(MissionWindow::kClearTag + 2);
    Node* complete = frame->childByTag(MissionWindow::kCompleteTag);
    ASSERT_TRUE(first && earlier && last && complete);
    EXPECT_TRUE(first->isVisible());   // due at 0.2 s
    EXPECT_TRUE(earlier->isVisible()); // cleared before: no animation
    EXPECT_FALSE(last->isVisible());   // due at 0.4 s
    EXPECT_FALSE(complete->isVisible());
    driver.advanceTime(0.5);  // 0.85 s: the second new mark has landed, the stamp (0.8 s) is growing in
    EXPECT_FLOAT_EQ(last->scaleX(), 1);
    EXPECT_TRUE(complete->isVisible());
    EXPECT_GT(complete->scaleX(), 1);
    // The clock now stands at 1.85 s, by which time the stamp must have shrunk to its final size.
    driver.advanceTime(1);
    EXPECT_FLOAT_EQ(complete->scaleX(), 1);
}

TEST_F(MissionWindowTest, NoStampWhileAMissionIsOpen)
{
    MissionWindow* window = open({2, 0});
    // An open mission means the stamp node is not there at all, unlike a stamp waiting for its
    // turn, which exists but is hidden.
    EXPECT_EQ(window->frame()->childByTag(MissionWindow::kCompleteTag), nullptr);
    EXPECT_EQ(window->frame()->childByTag(MissionWindow::kClearTag + 1), nullptr);
}

// No missions at all: nothing is left to clear, so the stamp stands at once.
TEST_F(MissionWindowTest, EmptyListShowsTheStamp)
{
    MissionWindow* window = open({});
    Node* complete = window->frame()->childByTag(MissionWindow::kCompleteTag);
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->isVisible());
    EXPECT_EQ(complete->position(), (Vec2{283, 401}));
    EXPECT_EQ(window->frame()->childByTag(MissionWindow::kCheckTag), nullptr);
}

// OK answers 1; back and a touch outside answer 0; a hidden back button is only frame.
TEST_F(MissionWindowTest, AnswersAfterClosing)
{
    struct Case {
        const char* what;
        bool hideBack;
        int button;  // tag, or 0 for a touch outside
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"ok", false, MissionWindow::kOkTag, 1},
        {"back", false, MissionWindow::kBackTag, 0},
        {"outside", false, 0, 0},
        {"hidden back", true, MissionWindow::kBackTag, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one Answers object; without this an earlier result would show up in the
        // next comparison.
        answers->results.clear();
        MissionWindow* window = open({0}, c.hideBack);
        // Closing takes the window out of the scene, so this reference keeps it alive for the
        // checks afterwards.
        RefPtr<MissionWindow> keep(window);
        Vec2 point = c.button ? centreOf(window->frame()->childByTag(c.button)) : Vec2{20, 20};
        driver.tap(point);
        driver.tap(point);  // a second tap while closing changes nothing
        driver.advanceTime(0.4);
        if (c.expected) {
            // Comparing the whole list also catches a repeated answer: OK tapped twice must leave
            // {1}, not {1, 1}.
            EXPECT_EQ(answers->results, std::vector<int>{*c.expected}) << c.what;
            EXPECT_EQ(window->parent(), nullptr) << c.what;
        } else {
            EXPECT_TRUE(answers->results.empty()) << c.what;
            EXPECT_FALSE(window->isClosing()) << c.what;
            // This window is still open and would otherwise stay in the scene after its case.
            window->removeFromParent();
        }
    }
}

TEST_F(MissionWindowTest, WithoutTargetOnlyCloses)
{
    MissionWindow* window = open({0}, false, false);
    RefPtr<MissionWindow> keep(window);
    driver.tap(centreOf(window->frame()->childByTag(MissionWindow::kOkTag)));
    driver.advanceTime(0.4);
    EXPECT_TRUE(answers->results.empty());
    EXPECT_EQ(window->parent(), nullptr);
}

} // namespace
