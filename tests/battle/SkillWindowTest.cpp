/*
 * Checks when a skill window lets a skill be fired and which number it reports as it closes.
 * member() builds a fighter with a chosen skill kind and points, open() shows the window for it,
 * and the callback appends each answer to the fixture's list. Firing answers with the fighter's
 * id, while the close button or a touch outside answers -1. The tests look at the sprite frames on
 * screen too, so SetUp() has to load the sample images first.
 */
#include "BattleWindowFixture.h"

#include "engine/SpriteFrameCache.h"
#include "records/Avator.h"
#include "sound/SoundManager.h"
#include "tests/support/SampleContent.h"
#include "windows/SkillDetail.h"

using namespace engine;

namespace {

// The id 4711 is the answer expected from the fire button. Value 30 and target -2 matter for the
// text: with kind "heal" they read as 30% healing for the whole party.
RefPtr<Avator> member(const std::string& kind, int points, int maximum)
{
    RefPtr<Avator> avator(Avator::create());
    avator->id = 4711;
    avator->side = Avator::kPlayerSide;
    avator->skillType = kind;
    avator->skillValue = 30;
    avator->skillTurns = 3;
    avator->skillTarget = -2;
    avator->skillPointMax = maximum;
    avator->skillPoint = points;
    avator->setPosition({150, 200});
    return avator;
}

Vec2 centre(Node* node)
{
    return node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2});
}

} // namespace

class SkillWindowTest : public BattleWindowTest {
protected:
    void SetUp() override
    {
        BattleWindowTest::SetUp();
        // The root must be set before the two plists are loaded, since they are given by bare file
        // name.
        FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
        SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
        SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
    }
    SkillDetail* open(Avator* avator)
    {
        // Each window starts with an empty list, so an answer found later belongs to the window
        // opened last.
        answers.clear();
        SkillDetail* window = SkillDetail::create(avator, scene, [this](int answer) { answers.push_back(answer); });
        scene->addChild(window, 100);
        driver.advanceFrames(1);
        return window;
    }
    std::vector<int> answers;
};

// Only a known kind with its points full fires; anything else would leave the battle
// waiting for an effect that never comes.
TEST_F(SkillWindowTest, FireButtonWorksOnlyWithFullPointsOfAKnownKind)
{
    struct Case {
        const char* kind;
        int points, maximum;
        bool usable;
    };
    // Points equal to the maximum are not enough: 0 of 0 is refused even for "heal", and 3 of 3 is
    // refused for the unknown "meteor" and for an empty kind. 7 of 8 covers a known kind one point
    // short.
    const Case cases[] = {
        {"heal", 3, 3, true},  {"attributeChange", 2, 2, true}, {"heal", 7, 8, false},
        {"", 0, 0, false},     {"heal", 0, 0, false},           {"meteor", 3, 3, false},
        {"", 3, 3, false},
    };
    for (const Case& c : cases) {
        RefPtr<Avator> avator = member(c.kind, c.points, c.maximum);
        SkillDetail* window = open(avator.get());
        // Firing removes the window from the scene, and parent() is still read after that.
        RefPtr<SkillDetail> hold(window);
        EXPECT_EQ(window->usable(), c.usable) << c.kind << " " << c.points << "/" << c.maximum;
        EXPECT_TRUE(driver.isFrameVisible(c.usable ? "battle_skill_fire.png" : "battle_skill_disabled.png")) << c.kind;
        if (!c.kind[0]) {
            EXPECT_TRUE(driver.isTextVisible("無し"));
        }
        driver.tap(centre(window->fireButton()));
        if (c.usable) {
            EXPECT_EQ(answers, std::vector<int>{4711}) << c.kind;
            EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSelect);
            // No time is advanced after the tap, so the window has to leave the scene during the
            // touch itself, without a closing animation.
            EXPECT_EQ(window->parent(), nullptr);
        } else {
            // A disabled button is like the inside of the panel: the window stays open.
            EXPECT_TRUE(answers.empty()) << c.kind;
            EXPECT_EQ(window->parent(), scene) << c.kind;
            window->removeFromParent();
        }
    }
}

TEST_F(SkillWindowTest, CloseAndOutsideAnswerMinusOnceInsideDoesNothing)
{
    RefPtr<Avator> avator = member("heal", 8, 8);
    SkillDetail* window = open(avator.get());
    EXPECT_TRUE(driver.isTextVisible("味方全体の体力を30%回復"));
    Node* panel = window->panel();
    driver.tap(panel->convertToWorldSpace({30, 100}));
    EXPECT_TRUE(answers.empty());
    driver.tap(centre(window->closeButton()));
    EXPECT_EQ(answers, std::vector<int>{-1});
    EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kDialogCancel);
    EXPECT_FALSE(driver.isFrameVisible("battle_skill_select.png"));

    // Opening again cleared the -1 of the close button, so the one checked below comes from the
    // touch outside.
    window = open(avator.get());
    driver.tap({900, 600});
    EXPECT_EQ(answers, std::vector<int>{-1});
    EXPECT_EQ(window->parent(), nullptr);
    // The touch was claimed but not swallowed: nothing else is answered twice.
    driver.tap({900, 600});
    EXPECT_EQ(answers, std::vector<int>{-1});
}
