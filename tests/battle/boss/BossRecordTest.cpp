// Boss records from whatever the server sends, and the count-down text.
#include "battle/BossDat.h"
#include "engine/Array.h"
#include "engine/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace engine;

namespace {

// A boss entry of `length` elements: the boss part, then (raid) slots whose state is 1 and
// whose name is "P<slot>".
RefPtr<Array> entry(size_t length, int ownSlot = 0, int hp = 500, int maxHp = 1000)
{
    RefPtr<Array> a(Array::create());
    const int head[] = {7, 0, 0, 9004, 2000000000, 30, hp, maxHp};
    for (size_t i = 0; i < length; ++i) {
        if (i == 1) {
            a->add(String::create("raid_01"));
        } else if (i == 2) {
            a->add(String::create("raid_01_boss"));
        } else if (i < 8) {
            a->add(Integer::create(head[i]));
        } else if (i == 8) {
            a->add(Integer::create(ownSlot));
        } else if (length >= 13 && (i - 9) % 3 == 1) {
            a->add(String::create("P" + std::to_string((i - 9) / 3)));
        } else if (length >= 13) {
            a->add(Integer::create((i - 9) % 3 == 0 ? 1 : 42));
        } else {
            a->add(Integer::create(i == 9 ? -1 : i == 10 ? 0 : 3)); // ranking: reward state, finished, info
        }
    }
    return a;
}

} // namespace

// 12 elements make a ranking boss, 13 or more a raid boss; a raid entry cut short keeps the
// participants it has and gives the missing ones neutral values instead of reading past its end.
TEST(BossRecord, EntryLengthDecidesTheKindAndShortRaidsTakeDefaults)
{
    struct Case {
        size_t length;
        const char* type;
        size_t namedSlots; // participants with a name
    };
    const Case cases[] = {{12, "ranking", 0}, {13, "raid", 1}, {20, "raid", 4}, {24, "raid", 5}};
    for (const Case& c : cases) {
        RefPtr<BossDat> boss(BossDat::create(entry(c.length).get()));
        SCOPED_TRACE(c.length);
        EXPECT_EQ(boss->type, c.type);
        EXPECT_EQ(boss->bossNumber, 9004);
        EXPECT_EQ(boss->bossHp, 500);
        size_t named = 0;
        for (const auto& name : boss->participantNames) named += name.empty() ? 0 : 1;
        EXPECT_EQ(named, c.namedSlots);
        if (c.length == 12) {
            EXPECT_EQ(boss->rewardState, -1);
            EXPECT_FALSE(boss->finished);
            EXPECT_EQ(boss->infoNumber, 3);
        } else {
            EXPECT_EQ(boss->participantStates[0], 1);
            EXPECT_EQ(boss->participantStates[4], c.length == 24 ? 1 : 0);
        }
        EXPECT_EQ(boss->damage, 0);
        EXPECT_EQ(boss->shownSeconds, -1);
    }
    RefPtr<BossDat> none(BossDat::create(nullptr));
    EXPECT_EQ(none->type, "ranking");
    EXPECT_EQ(none->bossRecordId, 0);
}

// A raid reward waits only for a slot among the five; full hit points of 0 give an empty gauge.
TEST(BossRecord, OwnSlotOutsideTheFiveAndZeroFullHitPoints)
{
    struct Case {
        int ownSlot, hp, maxHp;
        bool rewardWaits;
        float percent;
    };
    const Case cases[] = {{0, 500, 1000, true, 50}, {4, 0, 1000, true, 0}, {9, 0, 1000, false, 0},
                          {-1, 0, 1000, false, 0}, {0, 500, 0, true, 0},   {0, 2000, 1000, true, 100},
                          {0, -5, -10, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownSlot);
        RefPtr<BossDat> boss(BossDat::create(entry(24, c.ownSlot, c.hp, c.maxHp).get()));
        EXPECT_EQ(boss->raidRewardWaits(), c.rewardWaits);
        EXPECT_FLOAT_EQ(boss->hpPercent(), c.percent);
    }
}

// Hours, minutes and seconds with "c" between; never below zero, and long times in 64 bits.
TEST(BossRecord, CountDownText)
{
    EXPECT_EQ(bossTimerText(3661), "01c01c01");
    EXPECT_EQ(bossTimerText(0), "00c00c00");
    EXPECT_EQ(bossTimerText(-30), "00c00c00");
    EXPECT_EQ(bossTimerText(5400), "01c30c00");
    EXPECT_EQ(bossTimerText(int64_t{10000000000}), "2777777c46c40");
    RefPtr<BossDat> boss(BossDat::create(entry(24).get()));
    EXPECT_EQ(boss->secondsLeft(boss->endTime + 100), 0);
    EXPECT_EQ(boss->secondsLeft(INT64_MIN / 2), boss->endTime - INT64_MIN / 2);
    EXPECT_TRUE(boss->isEnd(boss->endTime + 1));
    EXPECT_FALSE(boss->isEnd(boss->endTime));
}

// The plate picture is named by the event key only when that is one plain name.
TEST(BossRecord, PlatePictureOnlyForPlainEventKeys)
{
    RefPtr<BossDat> boss(BossDat::create(entry(24).get()));
    EXPECT_EQ(boss->plateFileName(), "GDT_event_raid_01_plate.png");
    for (const char* key : {"../x", "a/b", "", "/abs"}) {
        boss->eventKey = key;
        EXPECT_EQ(boss->plateFileName(), "") << key;
    }
}
