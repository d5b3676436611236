/*
 * Builds a quest from a server entry by element position and works out how full its progress bar
 * is.
 */
#include "social/Quest.h"

#include "engine/Array.h"
#include "records/ArrayRead.h"

#include <algorithm>

using namespace engine;

Quest* Quest::load(const Array* entry)
{
    auto* quest = makeAutoreleased<Quest>();
    quest->key = records::textAt(entry, 0);
    quest->description = records::textAt(entry, 1);
    quest->rewardKind = records::textAt(entry, 2);
    quest->rewardAmount = records::intAt(entry, 3);
    quest->goal = records::intAt(entry, 4);
    quest->progress = records::intAt(entry, 5);
    return quest;
}

float Quest::percent() const
{
    if (goal <= 0) return 0;
    // Divides in double, since int division would give 0 for 3 of 4 instead of 75; 12 of 10 is
    // held at 100.
    return static_cast<float>(std::clamp(static_cast<double>(progress) / goal * 100.0, 0.0, 100.0));
}
