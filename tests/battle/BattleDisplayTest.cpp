/*
 * Checks single pieces of the battle screen without fighting a battle: the status plates, the
 * touch markers and the typewriter text. plated() builds a fighter with its plate, and the tests
 * read the plate back as percentages or child nodes. Movement is checked by letting frames pass
 * through the driver or by calling a plate's update directly. The typewriter test needs no scene
 * and feeds its own time steps.
 */
#include "BattleWindowFixture.h"

#include "battle/BattleStatus.h"
#include "battle/TextPlayInfo.h"
#include "battle/TouchMarker.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Touch.h"
#include "records/Avator.h"
#include "tests/support/SampleContent.h"

using namespace engine;

namespace {

// Side and hit points are filled in before setupStatus, whose argument picks the plate: 1 gives a
// BossStatus, 0 a BattleStatus. The caller must keep the returned reference for as long as it uses
// the raw plate pointer.
RefPtr<Avator> plated(int side, bool boss = false)
{
    FileUtils::shared().setResourceRoot((testsupport::sampleContentDir() / "app").string());
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
    BattleStatus::install();
    RefPtr<Avator> fighter(Avator::create());
    fighter->side = side;
    fighter->maxHp = 100;
    fighter->hp = 100;
    fighter->skillPointMax = 10;
    fighter->setupStatus(boss ? 1 : 0);
    return fighter;
}

} // namespace

// The hit-point bar moves 3 % a frame and the skill bar waits for it.
TEST_F(BattleWindowTest, PlateBarMovesFromHundredToFortyInTwentyFrames)
{
    RefPtr<Avator> fighter = plated(Avator::kPlayerSide);
    scene->addChild(fighter.get());
    auto* plate = dynamic_cast<BattleStatus*>(fighter->statusPlate());
    ASSERT_TRUE(plate);
    fighter->hpChange(-60);
    fighter->skillPointChange(10);
    std::vector<float> seen;
    for (int frame = 0; frame < 22; ++frame) {
        driver.advanceFrames(1);
        seen.push_back(plate->hpPercent());
        if (plate->hpPercent() > 40) {
            EXPECT_EQ(plate->skillPercent(), 0) << "frame " << frame;
        }
    }
    ASSERT_GE(seen.size(), 20u);
    // Entry n is read after n + 1 frames, so at 3 a frame seen[18] is 100 − 57 = 43 and seen[19]
    // is 100 − 60 = 40.
    EXPECT_GT(seen[18], 40);
    EXPECT_EQ(seen[19], 40);
    EXPECT_FLOAT_EQ(seen[0], 97);
    // Then the skill bar fills and, once full, the glow comes on.
    for (int frame = 0; frame < 40; ++frame) driver.advanceFrames(1);
    EXPECT_EQ(plate->skillPercent(), 100);
    EXPECT_TRUE(plate->glowing());
    fighter->skillPointChange(-10);
    for (int frame = 0; frame < 40; ++frame) driver.advanceFrames(1);
    EXPECT_FALSE(plate->glowing());
}

TEST_F(BattleWindowTest, BossPlateSplitsHitPointsIntoFiveBars)
{
    // bars lists the values from the top bar down, each scaled to 0–100 of its own fifth and
    // clamped there. At 90 percent bar 0 holds (90 − 80) / 20 = 50 % and the four below it are
    // full.
    struct Case {
        float percent;
        float bars[5];
    };
    const Case cases[] = {
        {50, {0, 0, 50, 100, 100}},
        {100, {100, 100, 100, 100, 100}},
        {0, {0, 0, 0, 0, 0}},
        {90, {50, 100, 100, 100, 100}},
    };
    // Bar k (k = 0 drawn on top) covers 100 − 20k down to 80 − 20k percent.
    for (const Case& c : cases)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(BossStatus::barValue(k, c.percent), c.bars[k]) << c.percent << " bar " << k;
    RefPtr<Avator> boss = plated(Avator::kEnemySide, true);
    auto* plate = dynamic_cast<BossStatus*>(boss->statusPlate());
    ASSERT_TRUE(plate);
    plate->updateHp(50, true);
    EXPECT_FLOAT_EQ(plate->barPercent(0), 0);
    EXPECT_FLOAT_EQ(plate->barPercent(2), 50);
    EXPECT_FLOAT_EQ(plate->barPercent(4), 100);
    // Step by step only one bar moves at a time, by at most 1.
    EXPECT_FALSE(plate->updateHp(30, false));
    // The target of 30 percent leaves bar 2 empty and bar 3 at (30 − 20) / 20 = 50 %. After one
    // step bar 3 has not started, because bar 2 must first run down from 50.
    EXPECT_FLOAT_EQ(plate->barPercent(3), 100);
    EXPECT_FLOAT_EQ(plate->barPercent(2), 49);
}

TEST_F(BattleWindowTest, PlainEnemyPlateShowsItsTurns)
{
    RefPtr<Avator> mob = plated(Avator::kEnemySide);
    auto* plate = dynamic_cast<BattleStatus*>(mob->statusPlate());
    ASSERT_TRUE(plate);
    plate->updateAt(3);
    ASSERT_TRUE(plate->turnCounter());
    ASSERT_EQ(plate->turnCounter()->children().size(), 1u);
    EXPECT_EQ(plate->turnCounter()->children()[0]->displayedImageName(), "border_red_3.png");
    // Two children, not three: the digit of the earlier 3 is replaced, and 12 takes one image per
    // digit.
    plate->updateAt(12);
    EXPECT_EQ(plate->turnCounter()->children().size(), 2u);
}

TEST_F(BattleWindowTest, SixTouchesInOneFrameShowFiveMarkers)
{
    TouchMarker* marker = TouchMarker::create();
    scene->addChild(marker, TouchMarker::kZOrder);
    driver.advanceFrames(1);
    std::vector<RefPtr<Touch>> touches;
    for (int i = 0; i < 6; ++i) {
        // The list holds a reference to each autoreleased touch, since touches[0] is used again
        // after half a second of frames.
        touches.emplace_back(makeAutoreleased<Touch>(500 + i, Vec2{100.0f + 50 * i, 300}));
        marker->touchBegan(touches.back().get());
    }
    EXPECT_EQ(marker->markers(), 5);
    EXPECT_EQ(marker->children().size(), 5u);
    driver.advanceTime(0.5);
    EXPECT_EQ(marker->markers(), 0);
    EXPECT_TRUE(marker->children().empty());
    // It never claims a touch, so the screens below still get it.
    EXPECT_FALSE(marker->touchBegan(touches[0].get()));
}

TEST(BattleTypewriter, TenCharactersAreOutAfterPointThreeSeconds)
{
    RefPtr<TextPlayInfo> text(TextPlayInfo::create("一二三四五六七八九十"));
    int frames = 0;
    // One character comes out every 0.03 s: 0.02 s is too short for the first, 0.04 s shows it,
    // and ten need 0.3 s, which is 15 steps of 0.02 s. The limit of 100 ends the loop if the text
    // never finishes.
    while (!text->done() && frames < 100) {
        text->advance(0.02f);
        ++frames;
        if (frames == 1) {
            EXPECT_EQ(text->shown(), "");
        }
        if (frames == 2) {
            EXPECT_EQ(text->shown(), "一");
        }
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(text->shown(), "一二三四五六七八九十");
    RefPtr<TextPlayInfo> empty(TextPlayInfo::create(""));
    empty->advance(0.01f);
    EXPECT_TRUE(empty->done());
}
