#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "server/core/EventCatalog.h"
#include "server/core/Store.h"

namespace server {

// A player's standing in one event. `rank` is 0 while he has no points (the client shows that the
// ranks are still being counted), else 1 + the players with strictly more points, so equal
// points share a rank.
struct EventStanding {
    int64_t points = 0;
    int64_t score = 0; // the ranking value
    int64_t rank = 0;
    int64_t newBosses = 0;
};

// Adds to the player's points and ranking value in the event; neither goes below 0. Point
// rewards whose threshold the points reach for the first time go to the presents box, so each is
// given once. Runs inside the caller's (write) transaction.
void addEventScore(Session& db, const EventCatalog& events, int64_t accountId, const std::string& eventId,
                   int64_t points, int64_t score, int64_t now);
// The count never goes below 0.
void addNewBosses(Session& db, int64_t accountId, const std::string& eventId, int64_t count);
void clearNewBosses(Session& db, int64_t accountId, const std::string& eventId);

EventStanding eventStanding(Session& db, int64_t accountId, const std::string& eventId);
// 1 + the players of the event with strictly more than `points`; 0 for no points.
int64_t rankOfPoints(Session& db, const std::string& eventId, int64_t points);

// The client's event array for this player: 14 elements, or the 8-element form.
rapidjson::Value eventArray(Session& db, const EventInfo& event, int64_t accountId,
                            rapidjson::Document::AllocatorType& allocator);
// Every event of the catalog, in its order.
rapidjson::Value eventList(Session& db, const EventCatalog& events, int64_t accountId,
                           rapidjson::Document::AllocatorType& allocator);

} // namespace server
