/*
 * Checks a bout at two levels: the rules for rewards and tallies as plain calls with fixed inputs,
 * then the window itself, played in a running scene one frame at a time. The window tests share a
 * seeded random source, installed before each test and removed after it. They build a question,
 * step until the window accepts a guess, tap an answer and step on until the answer callback
 * fires. A hook at the start of the result phase lets a test look at the screen while the result
 * still stands there.
 */
#include "BattleWindowFixture.h"

#include "battle/BattleStatus.h"
#include "battle/BoutRules.h"
#include "battle/BoutWindow.h"
#include "battle/SkillCutIn.h"
#include "engine/Random.h"
#include "engine/SpriteFrameCache.h"
#include "records/Avator.h"
#include "records/Majority.h"
#include "sound/SoundManager.h"
#include "tests/support/SampleContent.h"

#include <random>

using namespace engine;

namespace {

// The percentages are left unset because countGuess works them out. It also adds the guess to the
// counts in the record, so a question that has been played is no longer the one built here; take a
// new one for each bout.
RefPtr<Majority> question(int left, int right, int total)
{
    RefPtr<Majority> q(makeAutoreleased<Majority>());
    q->quizId = 900;
    q->leftCount = left;
    q->rightCount = right;
    q->totalCount = total;
    q->question = "朝ごはんはどっち派？";
    q->leftAnswer = "ごはん";
    q->rightAnswer = "パン";
    return q;
}

// The plists are named by relative paths, so the resource root has to be set before they are
// loaded.
void loadAtlases()
{
    FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
}

} // namespace

// The rows sit on both sides of the band edges: a second draw modulo 100 below 70 gives the
// smallest amount of the kind, 70 to 89 the middle one, 90 and up the largest. For {4, 100}, 4 % 3
// is 1, which makes kind 2, and 100 % 100 is 0, which makes amount 10.
TEST(BoutRules, RewardByKindAndDraw)
{
    struct Case {
        uint32_t kindDraw, amountDraw;
        int kind, amount;
    };
    // The kind comes from the first draw modulo 3, the band from the second modulo 100.
    const Case cases[] = {
        {0, 69, 1, 2},  {0, 70, 1, 3},  {0, 89, 1, 3},  {0, 90, 1, 4},  {3, 199, 1, 4},
        {1, 69, 2, 10}, {1, 70, 2, 20}, {1, 89, 2, 20}, {1, 90, 2, 30}, {4, 100, 2, 10},
        {2, 69, 3, 1},  {2, 70, 3, 2},  {2, 89, 3, 2},  {2, 90, 3, 3},  {0xFFFFFFFFu, 0xFFFFFFFFu, 1 + 0xFFFFFFFFu % 3, 0},
    };
    for (const Case& c : cases) {
        const bout::Reward reward = bout::drawReward(c.kindDraw, c.amountDraw);
        EXPECT_EQ(reward.kind, c.kind) << c.kindDraw << "/" << c.amountDraw;
        // A 0 in the table means the amount is not compared. The row with the largest 32-bit draws
        // is there for the kind alone: 0xFFFFFFFF % 3 is 0, so kind 1.
        if (c.amount) EXPECT_EQ(reward.amount, c.amount) << c.kindDraw << "/" << c.amountDraw;
    }
    // Bonuses exist for 2, 3 and 4, the amounts kind 1 can draw. The neighbours 1 and 5, zero and
    // a negative amount must all give 0.
    const struct {
        int amount, bonus;
    } bonuses[] = {{2, 100}, {3, 200}, {4, 300}, {0, 0}, {1, 0}, {5, 0}, {-3, 0}};
    for (auto b : bonuses) EXPECT_EQ(bout::attackBonus(b.amount), b.bonus) << b.amount;
}

// The guess is added first, then the left share is cut to a whole percent and the right side takes
// the rest, so each row adds up to 100. With 50/50 of 100 and a guess for the right, 50 of 101 is
// 49.5 %, shown as 49 and 51. A guess is right once its own side reaches 50 %.
TEST(BoutRules, GuessCountsIntoTheTally)
{
    struct Case {
        int left, right, total, side;
        int leftPercent, rightPercent;
        bool right_;
    };
    const Case cases[] = {
        {49, 50, 99, 0, 50, 50, true},   // left becomes 50 of 100
        {49, 50, 99, 1, 49, 51, true},   // right becomes 51
        {50, 50, 100, 0, 50, 50, true},  // 51 of 101 is 50 %
        {50, 50, 100, 1, 49, 51, true},  // a split is right for both sides
        {10, 90, 100, 0, 10, 90, false}, // the minority side
        {10, 90, 100, 1, 9, 91, true},
        {10, 90, -1, 0, 10, 90, false},  // no total from the server: the two sides count
        {0, 0, -1, 1, 0, 100, true},
        {200, 0, 10, 0, 100, 0, true},   // counts past the total stay within 0..100
        {200, 0, 10, 1, 100, 0, false},
        {0, 0, -50, 0, 100, 0, true},
    };
    for (const Case& c : cases) {
        RefPtr<Majority> q = question(c.left, c.right, c.total);
        const bool right = bout::countGuess(*q, c.side);
        EXPECT_EQ(q->leftPercent, c.leftPercent) << c.left << "/" << c.right << "/" << c.total << " side " << c.side;
        EXPECT_EQ(q->rightPercent, c.rightPercent) << c.left << "/" << c.right << "/" << c.total << " side " << c.side;
        EXPECT_EQ(right, c.right_) << c.left << "/" << c.right << "/" << c.total << " side " << c.side;
    }
    // The new counts must stay in the record itself, not just feed the percentages.
    RefPtr<Majority> q = question(49, 50, 99);
    bout::countGuess(*q, 0);
    EXPECT_EQ(q->leftCount, 50);
    EXPECT_EQ(q->totalCount, 100);
}

class BoutWindowTest : public BattleWindowTest {
protected:
    void SetUp() override
    {
        BattleWindowTest::SetUp();
        loadAtlases();
        chances.seed(77);
        // The source reads this fixture's generator through `this`, so it must not outlive the
        // fixture. The generator yields 32-bit values, so the cast loses nothing.
        setRandom32Source([this] { return static_cast<uint32_t>(chances()); });
    }
    // The random source goes before the fixture that it points into. The speed is put back because
    // the configuration object is shared between tests and the base SetUp does not reset it.
    void TearDown() override
    {
        setRandom32Source({});
        config->battleSpeed = 1;
        BattleWindowTest::TearDown();
    }

    // Plays a bout to its answer, choosing `side`; the game seconds from the start to the
    // guess being taken and from the guess to the answer.
    struct Run {
        // Stays false if the callback does not fire within the frame bound; `answer` is filled
        // only by that callback.
        bool answered = false;
        BoutWindow::Answer answer;
        double untilGuess = 0;
        double untilAnswer = 0;
    };
    // Both loops step single frames, so a phase change is noticed on the frame it happens, and
    // both stop at 1000 frames, about 16.7 s, so a stuck window fails the expectations instead of
    // hanging the test. `atResult` runs once, before the next frame is played.
    Run play(Majority* q, int side, const std::function<void(BoutWindow*)>& atResult = {})
    {
        Run run;
        RefPtr<Node> owner(Node::create());
        BoutWindow* window = BoutWindow::create(owner.get(), [&](const BoutWindow::Answer& a) {
            run.answered = true;
            run.answer = a;
        }, q);
        // The window has left the scene by the time the answer is in, and this reference keeps it
        // alive for the phase and parent checks that follow.
        RefPtr<BoutWindow> hold(window);
        scene->addChild(window, 100);
        int frames = 0;
        while (window->phase() != BoutWindow::kWaiting && frames < 1000) {
            driver.advanceFrames(1);
            ++frames;
        }
        run.untilGuess = frames / 60.0;
        EXPECT_TRUE(driver.isTextVisible(q->question));
        EXPECT_TRUE(driver.tapText(side == 0 ? q->leftAnswer : q->rightAnswer));
        // Starts at one, not zero, so the tap is charged a frame of its own.
        frames = 1;
        bool seenResult = false;
        while (!run.answered && frames < 1000) {
            if (!seenResult && window->phase() == BoutWindow::kShowing) {
                seenResult = true;
                if (atResult) atResult(window);
            }
            driver.advanceFrames(1);
            ++frames;
        }
        run.untilAnswer = frames / 60.0;
        EXPECT_TRUE(seenResult);
        EXPECT_EQ(window->parent(), nullptr);
        return run;
    }

    std::mt19937 chances;
};

// The whole sequence: slide-in, title, question, guess, tally and result.
TEST_F(BoutWindowTest, RightGuessCountsUpAndShowsTheReward)
{
    RefPtr<Majority> q = question(49, 50, 99);
    Run run = play(q.get(), 0, [&](BoutWindow* window) {
        EXPECT_EQ(window->shownLeft(), 50);
        EXPECT_EQ(window->shownRight(), 50);
        EXPECT_TRUE(driver.isFrameVisible("bout_silver_5.png"));
        EXPECT_TRUE(driver.isFrameVisible("bout_gold_per.png"));
        EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kKirakira);
        // The reward's amount in gold digits; no result picture is downloaded here, which
        // leaves its place empty.
        const std::string digit = std::to_string(window->answer().amount).substr(0, 1);
        // Amounts may have two digits, such as 20, so just the leading digit is looked for.
        EXPECT_TRUE(driver.isFrameVisible("bout_gold_" + digit + ".png"));
    });
    ASSERT_TRUE(run.answered);
    EXPECT_EQ(run.answer.side, 0);
    // Which reward is drawn depends on the seeded sequence, so the test accepts the whole range of
    // kinds and does not pin one.
    EXPECT_GE(run.answer.kind, 1);
    EXPECT_LE(run.answer.kind, 3);
    EXPECT_GT(run.answer.amount, 0);
    EXPECT_EQ(q->leftPercent, 50);
}

// 11 of 101 is cut to 10 %, so the left guess loses, and a lost bout reports kind 0 with amount 0.
TEST_F(BoutWindowTest, MinorityGuessWinsNothingAndTakesOneGuessOnly)
{
    RefPtr<Majority> q = question(10, 90, 100);
    Run run = play(q.get(), 0, [&](BoutWindow* window) {
        EXPECT_EQ(SoundManager::sharedObject()->lastSE(), SoundManager::kSuka);
        // A second touch on the other answer changes nothing.
        driver.tapText("パン");
        EXPECT_EQ(window->answer().side, 0);
    });
    ASSERT_TRUE(run.answered);
    EXPECT_EQ(run.answer.side, 0);
    EXPECT_EQ(run.answer.kind, 0);
    EXPECT_EQ(run.answer.amount, 0);
}

// Fast speed halves every wait of the bout and of the cut-in.
TEST_F(BoutWindowTest, FastSpeedHalvesBoutAndCutInTimings)
{
    auto cutInSeconds = [&] {
        RefPtr<Avator> user(Avator::create());
        user->side = Avator::kPlayerSide;
        user->imageName = "no_such_picture";
        bool ended = false;
        scene->addChild(SkillCutIn::create(user.get(), [&](Avator*) { ended = true; }), 100);
        int frames = 0;
        while (!ended && frames < 1000) {
            driver.advanceFrames(1);
            ++frames;
        }
        EXPECT_TRUE(ended);
        return frames / 60.0;
    };
    config->battleSpeed = 1;
    Run normal = play(question(49, 50, 99).get(), 1);
    const double cutInNormal = cutInSeconds();
    // The speed is a factor on the waits, so a smaller value plays faster.
    config->battleSpeed = 0.5f;
    // The same counts and the same side as in the normal run, in a fresh record, keep the two
    // timings comparable.
    Run fast = play(question(49, 50, 99).get(), 1);
    const double cutInFast = cutInSeconds();
    // Slide 1.2 s, title 1.6 s, question 0.5 s at normal speed; a frame of slack each way.
    EXPECT_NEAR(normal.untilGuess, 3.3, 0.05);
    EXPECT_NEAR(fast.untilGuess, normal.untilGuess / 2, 0.05);
    EXPECT_NEAR(fast.untilAnswer, normal.untilAnswer / 2, 0.05);
    EXPECT_NEAR(cutInNormal, 1.8, 0.05);
    EXPECT_NEAR(cutInFast, 0.9, 0.05);
}
