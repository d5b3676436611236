/*
 * Checks the rules for unlocking a story block and the window that offers it. The first test calls
 * conditionsMet() directly against rings, characters and event data put into the shared config;
 * the later ones open a window for block "area7" and tap it. There the callback records in Answers
 * how often it was called and whether it got a key or null. Player state and the tutorial
 * presenter must be set before open(), because the button's state and the tutorial request are
 * settled by the time it returns.
 */
#include "battle/UnlockWindow.h"

#include "BattleWindowFixture.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Sprite.h"
#include "engine/Value.h"
#include "script/util/TKSutil.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

Array* parse(const std::string& json)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_TRUE(doc.IsArray()) << json;
    return TKSutil::json2array(doc);
}

// A 27-element character array of kind `kind` with the given level, limit breaks and awakenings.
Array* character(int kind, int level, int overLimit, int awake)
{
    // Fields are found by position: kind at index 1, level at 3, limit breaks at 6 and awakenings
    // at 26. The loop fills 7 to 25 with zeros, so character(3, 20, 2, 1) becomes [1,3,0,20,0,0,2,
    // nineteen zeros, 1].
    std::string json = "[1," + std::to_string(kind) + ",0," + std::to_string(level) + ",0,0," + std::to_string(overLimit);
    for (int i = 7; i < 26; ++i) json += ",0";
    return parse(json + "," + std::to_string(awake) + "]");
}

struct Answers : Ref {
    int calls = 0;
    std::string key;
    bool none = false;
};

class UnlockWindowTest : public BattleWindowTest {
protected:
    UnlockWindow* open(const std::string& conditions)
    {
        UnlockWindow* window = UnlockWindow::create(answers.get(), [a = answers.get()](Ref* r) {
            ++a->calls;
            auto* s = dynamic_cast<String*>(r);
            // Kept apart from the key because an object that is not a String leaves the key empty
            // as well; only a null sets this flag.
            a->none = !r;
            a->key = s ? s->value() : "";
        }, "area7", parse(conditions));
        window->setPosition({480, 320});
        scene->addChild(window);
        driver.advanceFrames(1);
        return window;
    }
    static Vec2 centreOf(Node* node)
    {
        return node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2});
    }
    RefPtr<Answers> answers = makeAutoreleased<Answers>();
};

TEST_F(UnlockWindowTest, ConditionsAgainstThePlayerState)
{
    config->ring = 500;
    config->avators->add(character(3, 20, 2, 1));
    // The id "raid01" at index 0 and the 120 at index 5 are what the eventPoint cases below are
    // measured against.
    Array* event = parse(R"(["raid01", "", "raid", 0, 0, 120, 0, "", [], [], false, 0, 0, -1])");
    config->setEventDat(event);

    // Limits are inclusive: 500 rings meet 500 but not 501, and level 20 meets 20 but not 21. One
    // owned character out of the target list is enough, as [1, 3] shows with only kind 3 owned. A
    // different event id fails even at 0 points, and so does an unknown or missing type.
    const std::pair<const char*, bool> cases[] = {
        {R"({"type": "ring", "ringCount": 500})", true},
        {R"({"type": "ring", "ringCount": 501})", false},
        {R"({"type": "avator", "target": [1, 3]})", true},
        {R"({"type": "avator", "target": [4]})", false},
        {R"({"type": "level", "target": [3], "level": 20})", true},
        {R"({"type": "level", "target": [3], "level": 21})", false},
        {R"({"type": "overlimit", "target": [3], "overlimit": 2})", true},
        {R"({"type": "overlimit", "target": [3], "overlimit": 3})", false},
        {R"({"type": "awake", "target": [3], "awake": 1})", true},
        {R"({"type": "awake", "target": [2], "awake": 1})", false},
        {R"({"type": "eventPoint", "eventId": "raid01", "point": 120})", true},
        {R"({"type": "eventPoint", "eventId": "raid01", "point": 121})", false},
        {R"({"type": "eventPoint", "eventId": "other", "point": 0})", false},
        {R"({"type": "teleport"})", false},
        {R"({})", false},
    };
    for (const auto& [json, met] : cases)
        EXPECT_EQ(UnlockWindow::conditionsMet(*parse(std::string("[") + json + "]")), met) << json;

    // With no conditions there is nothing to fail, so the result is true.
    EXPECT_TRUE(UnlockWindow::conditionsMet(*Array::create()));
    std::string message;
    // With 500 rings the first condition holds and the unknown type fails. The message handed back
    // belongs to the failing condition, which is also the last in the list.
    EXPECT_FALSE(UnlockWindow::conditionsMet(
        *parse(R"([{"type": "ring", "ringCount": 1, "message": "first"}, {"type": "teleport", "message": "最後"}])"), &message));
    EXPECT_EQ(message, "最後");
}

TEST_F(UnlockWindowTest, NoWindowWithoutUnlockList)
{
    // A null list yields no window, so a caller has to test the result before adding it to a
    // scene.
    EXPECT_EQ(UnlockWindow::create(nullptr, nullptr, "area7", nullptr), nullptr);
}

// An unlockable block answers with its key and asks for the lock tutorial once.
TEST_F(UnlockWindowTest, UnlockAnswersWithTheBlockKey)
{
    std::vector<std::string> tutorials;
    config->presenters.showTutorial = [&](const std::string& key, std::function<void()>) { tutorials.push_back(key); };
    config->ring = 10;
    UnlockWindow* window = open(R"([{"type": "ring", "ringCount": 10, "message": "リング10個で解放"}])");
    RefPtr<UnlockWindow> keep(window);
    EXPECT_TRUE(driver.isTextVisible("リング10個で解放"));
    EXPECT_EQ(window->unlockButton()->tag(), UnlockWindow::kUnlockableTag);
    // Comparing the whole list proves that the tutorial was requested exactly once, and before any
    // tap.
    EXPECT_EQ(tutorials, std::vector<std::string>{"storyLock"});
    driver.tap(centreOf(window->unlockButton()));
    EXPECT_EQ(answers->calls, 1);
    // The key is the block name given to create(), not anything from the condition that was met.
    EXPECT_EQ(answers->key, "area7");
    EXPECT_EQ(window->parent(), nullptr);
}

// A block the player cannot unlock yet: the button is grey and deaf, back answers none.
TEST_F(UnlockWindowTest, LockedButtonIgnoredBackAnswersNone)
{
    std::vector<std::string> tutorials;
    config->presenters.showTutorial = [&](const std::string& key, std::function<void()>) { tutorials.push_back(key); };
    UnlockWindow* window = open(R"([{"type": "ring", "ringCount": 10}])");
    RefPtr<UnlockWindow> keep(window);
    EXPECT_EQ(window->unlockButton()->tag(), UnlockWindow::kLockedTag);
    EXPECT_EQ(window->unlockButton()->color().r, 128);
    EXPECT_TRUE(tutorials.empty());
    driver.tap(centreOf(window->unlockButton()));
    EXPECT_EQ(answers->calls, 0);
    EXPECT_NE(window->parent(), nullptr);
    driver.tap({900, 600});  // outside: swallowed, nothing happens
    EXPECT_EQ(answers->calls, 0);
    // The back button is reached by a fixed point inside the frame, so moving it in the layout
    // means changing this point too.
    driver.tap(window->frame()->convertToWorldSpace({290, 70}));
    EXPECT_EQ(answers->calls, 1);
    EXPECT_TRUE(answers->none);
    EXPECT_EQ(window->parent(), nullptr);
}

} // namespace
