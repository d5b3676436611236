#include "battle/QuestMapLayout.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(QuestMapLayout, BlocksStandOnTheGridAndGrowThePlane)
{
    struct Case {
        int x, y;
        Vec2 at;
        Size plane; // grown from the 960 × 640 window
    };
    const Case cases[] = {
        {0, 0, {200, 0}, {960, 640}},
        {0, 3, {200, 270}, {960, 940}},
        {4, -2, {1000, -180}, {1200, 760}},
        {10, 1, {2200, 90}, {2400, 640}},
        {-1, 0, {0, 0}, {960, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(QuestMapLayout::blockPosition(c.x, c.y), c.at);
        const Size plane = QuestMapLayout::grownPlane({960, 640}, c.x, c.y);
        EXPECT_FLOAT_EQ(plane.width, c.plane.width);
        EXPECT_FLOAT_EQ(plane.height, c.plane.height);
    }
    // The leader's spot lands in the middle of the window.
    EXPECT_EQ(QuestMapLayout::centredOn({1000, -180}, {960, 640}), Vec2(-520, 500));
}

TEST(QuestMapLayout, LinksAreOneSegmentOnARowAndThreeAcrossRows)
{
    auto same = QuestMapLayout::linkSegments({400, 270}, {200, 270});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].first, Vec2(400, 270));
    EXPECT_EQ(same[0].second, Vec2(200, 270));

    auto across = QuestMapLayout::linkSegments({400, 360}, {200, -90});
    ASSERT_EQ(across.size(), 3u);
    EXPECT_EQ(across[0].first, Vec2(400, 360));
    EXPECT_EQ(across[0].second, Vec2(300, 360));
    EXPECT_EQ(across[1].second, Vec2(300, -90));
    EXPECT_EQ(across[2].second, Vec2(200, -90));
}

TEST(QuestMapLayout, ClearPercentageRoundsDownAndNeverDividesByZero)
{
    struct Case {
        int64_t cleared, total;
        int percent;
    };
    const Case cases[] = {{0, 0, 0}, {0, 6, 0}, {1, 6, 16}, {2, 3, 66}, {6, 6, 100}, {999, 1000, 99},
                          {3000000000LL, 3000000000LL, 100}};
    for (const Case& c : cases) EXPECT_EQ(QuestMapLayout::clearPercent(c.cleared, c.total), c.percent) << c.cleared << "/" << c.total;
}

TEST(QuestMapLayout, TrapClockReadsMinutesAndSecondsIn64Bits)
{
    struct Case {
        int64_t lastUse, now;
        const char* text;
    };
    const int64_t now = 1800000000; // past 2^31 - 1800 once added to: the sum must not wrap
    const Case cases[] = {
        {now - 1800 + 61, now, "01c01"},
        {now - 1800 + 60, now, "01c00"},
        {now - 1800, now, "00c00"},
        {now - 1801, now, ""},
        {now + 3600, now, "30c00"}, // a last use in the future: 90 minutes, minutes mod 60
        {2147483647, 2147483647 + 1799LL, "00c01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestMapLayout::trapClockText(QuestMapLayout::trapRemaining(c.lastUse, c.now)), c.text) << c.lastUse;
}

TEST(QuestMapLayout, TheFirstTutorialFollowsRingsKeysAndTheFirstLine)
{
    struct Case {
        int ring, key;
        bool brasClear;
        const char* tutorial;
    };
    const Case cases[] = {
        {0, 0, false, "firstStory"},       {10, 51, true, "toWeapon"},  {10, 50, true, "firstStory"},
        {10, 51, false, "firstStory"},     {11, 51, true, "ringTraining"}, {3000, 0, false, "ringTraining"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestMapLayout::pageTutorial(c.ring, c.key, c.brasClear), c.tutorial) << c.ring << " " << c.key;
}

// What the page leaves to draw: the window mapped onto the plane wherever it has scrolled, and
// the blocks and links that reach into it.
TEST(QuestMapLayout, TheWindowOnThePlaneDecidesWhatIsDrawn)
{
    auto moveBy = [](Vec2 by) { return Transform{1, 0, 0, 1, by.x, by.y}; };
    const Size window{960, 640};
    struct Case {
        Vec2 planeAt;
        Rect block;
        bool drawn;
    };
    const Case cases[] = {
        {{0, 0}, {200, 270, 130, 130}, true},
        {{0, 0}, {2000, 270, 130, 130}, false},
        {{-1000, 0}, {2000, 270, 130, 130}, true},   // scrolled left: the far column is in
        {{-1000, 0}, {200, 270, 130, 130}, false},   // and the first one out
        {{0, 500}, {200, -400, 130, 130}, true},     // scrolled up: a block below the first row
        {{0, 0}, {200, -400, 130, 130}, false},
        {{0, 0}, {-200, 270, 130, 150}, true},       // its right edge plus the margin reaches x 0
        {{0, 0}, {-300, 270, 130, 150}, false},
        {{0, 0}, {960 + 79, 270, 130, 150}, true},   // just inside the margin on the right
        {{0, 0}, {960 + 81, 270, 130, 150}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.planeAt.x) + "," + std::to_string(c.planeAt.y) + " block " + std::to_string(c.block.origin.x) +
                     "," + std::to_string(c.block.origin.y));
        const Rect area = QuestMapLayout::windowOnPlane(moveBy(c.planeAt), window);
        EXPECT_EQ(QuestMapLayout::reaches(c.block, 80, area), c.drawn);
    }
    // A page moved by the main layer counts too.
    const Rect moved = QuestMapLayout::windowOnPlane(moveBy({100, 0}) * moveBy({-500, -20}), window);
    EXPECT_FLOAT_EQ(moved.origin.x, 400);
    EXPECT_FLOAT_EQ(moved.origin.y, 20);
    EXPECT_FLOAT_EQ(moved.size.width, 960);
}
