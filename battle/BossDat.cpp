/*
 * Turns a boss entry, an array read by position, into a record and derives what the screens show
 * from it: gauge, end, plate picture and timer text. The entry's length alone decides between raid
 * and ranking, and from element 8 on the same positions mean different things for each.
 */
#include "battle/BossDat.h"

#include "engine/Array.h"
#include "engine/FileUtils.h"
#include "records/ArrayRead.h"
#include "state/GlobalConfig.h"

#include <cstdio>

BossDat* BossDat::create(const engine::Array* entry)
{
    using namespace records;
    auto* boss = engine::makeAutoreleased<BossDat>();
    const size_t count = entry ? entry->count() : 0;
    boss->bossRecordId = intAt(entry, 0);
    boss->eventKey = textAt(entry, 1);
    boss->areaId = textAt(entry, 2);
    boss->bossNumber = intAt(entry, 3);
    boss->endTime = intAt(entry, 4);
    boss->bossLevel = intAt(entry, 5);
    boss->bossHp = intAt(entry, 6);
    boss->bossMaxHp = intAt(entry, 7);
    if (count >= kRaidMinimum) {
        boss->type = "raid";
        boss->ownSlot = intAt(entry, 8);
        // Each participant takes three elements: number 2 is read from 15, 16 and 17, and the last
        // one ends at 23.
        for (size_t i = 0; i < kParticipants; ++i) {
            boss->participantStates[i] = intAt(entry, 9 + 3 * i);
            boss->participantNames[i] = textAt(entry, 10 + 3 * i);
            boss->participantValues[i] = intAt(entry, 11 + 3 * i);
        }
    } else {
        boss->type = "ranking";
        boss->damage = intAt(entry, 8);
        boss->rewardState = intAt(entry, 9);
        boss->finished = boolAt(entry, 10);
        boss->infoNumber = intAt(entry, 11);
    }
    return boss;
}

bool BossDat::isEnd() const
{
    return isEnd(GlobalConfig::sharedObject()->now());
}

bool BossDat::raidRewardWaits() const
{
    // The slot comes from the entry, so its range is checked before it is used as an index.
    return ownSlot >= 0 && static_cast<size_t>(ownSlot) < kParticipants && participantStates[static_cast<size_t>(ownSlot)] == 1;
}

float BossDat::hpPercent() const
{
    if (bossMaxHp <= 0 || bossHp <= 0) return 0;
    // Hit points above the full value are capped: 150 of 100 gives 100.
    const double percent = static_cast<double>(bossHp) / static_cast<double>(bossMaxHp) * 100.0;
    return static_cast<float>(percent > 100 ? 100 : percent);
}

std::string BossDat::plateFileName() const
{
    // The key becomes part of a file name, so one that is empty or holds a path yields no name.
    if (eventKey.empty() || eventKey.find('/') != std::string::npos || !engine::FileUtils::isConfinedRelativePath(eventKey))
        return {};
    return "GDT_event_" + eventKey + "_plate.png";
}

// 3725 seconds give "01c02c05". Hours are not wrapped into days, so they may take more than two
// digits.
std::string bossTimerText(int64_t seconds)
{
    if (seconds < 0) seconds = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lldc%02lldc%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}
