/*
 * Reads a server entry into an event by position and derives local file names from its identifier,
 * giving none for an identifier that is not a plain segment.
 */
#include "records/EventDat.h"

#include "engine/FileUtils.h"
#include "records/ArrayRead.h"

EventDat* EventDat::create(const engine::Array* entry)
{
    using namespace records;
    auto* event = engine::makeAutoreleased<EventDat>();
    event->eventId = textAt(entry, 0);
    event->secondText = textAt(entry, 1);
    event->type = textAt(entry, 2);
    event->number = intAt(entry, 3);
    event->bossNumber = intAt(entry, 4);
    event->points = intAt(entry, 5);
    event->rank = intAt(entry, 6);
    event->specialPoint = textAt(entry, 7);
    if (engine::Array* rewards = arrayAt(entry, 8)) {
        // The test runs before the decrement, so the unsigned index stops at 0 without wrapping;
        // three rewards are read as 2, 1, 0.
        for (size_t i = rewards->count(); i-- > 0;)
            event->pointRewards.emplace_back(RewardDat::create(arrayAt(rewards, i)));
    }
    if (engine::Array* rewards = arrayAt(entry, 9)) {
        for (size_t i = 0; i < rewards->count(); ++i)
            event->rankingRewards.emplace_back(RewardDat::create(arrayAt(rewards, i)));
    }
    event->closed = boolAt(entry, 10);
    event->rankingValue = intAt(entry, 11);
    event->newBossCount = intAt(entry, 12);
    event->coinItem = intAt(entry, 13, -1);
    return event;
}

bool EventDat::hasSafeId() const
{
    // A relative path inside a folder could still hold a slash, so that is refused separately:
    // "a/b" names no file, while "12" gives "GDT_event_12.png".
    return eventId.find('/') == std::string::npos && engine::FileUtils::isConfinedRelativePath(eventId);
}

std::string EventDat::bannerFileName() const
{
    return hasSafeId() ? "GDT_event_" + eventId + ".png" : std::string();
}

std::string EventDat::questMapFileName() const
{
    return hasSafeId() ? "story_" + eventId + ".dat" : std::string();
}
