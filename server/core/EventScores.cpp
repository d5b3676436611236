/*
 * Keeps each player's points, ranking value and new-boss count per event in event_scores, and
 * builds the client's event arrays from them. addEventScore reads the old standing, stores the new
 * sums and files presents for the thresholds crossed between the two. eventArray joins a catalog
 * entry with the player's standing, whose rank is not stored but counted on each read. Nothing
 * here opens a transaction, so steps that belong together rely on the caller's.
 */
#include "server/core/EventScores.h"

#include <algorithm>

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Passing the allocator makes rapidjson copy the characters, so the result does not depend on the
// lifetime of the source string.
rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

rapidjson::Value rewardArrays(const std::vector<EventReward>& rewards, Allocator& allocator) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const EventReward& r : rewards) {
        rapidjson::Value entry(rapidjson::kArrayType);
        entry.PushBack(r.threshold, allocator);
        entry.PushBack(text(r.description, allocator), allocator);
        entry.PushBack(text(r.kind, allocator), allocator);
        entry.PushBack(r.amount, allocator);
        entry.PushBack(r.itemId, allocator);
        list.PushBack(entry, allocator);
    }
    return list;
}

} // namespace

void addEventScore(Session& db, const EventCatalog& events, int64_t accountId, const std::string& eventId,
                   int64_t points, int64_t score, int64_t now) {
    // Has to be read before the write: the old points are the lower bound for the rewards below.
    const EventStanding before = eventStanding(db, accountId, eventId);
    const int64_t newPoints = std::max<int64_t>(before.points + points, 0);
    const int64_t newScore = std::max<int64_t>(before.score + score, 0);
    db.run("INSERT INTO event_scores (account_id, event_id, points, score) VALUES ($1, $2, $3, $4) "
           "ON CONFLICT (account_id, event_id) DO UPDATE SET points = $3, score = $4",
           {accountId, eventId, newPoints, newScore});
    // The score is already stored by now, so an event absent from the catalog still collects
    // points, but gives no presents.
    const EventInfo* event = events.find(eventId);
    if (!event) return;
    for (const EventReward& reward : event->pointRewards) {
        // Grants thresholds above the old points, up to and including the new: going from 90 to
        // 120 gives those at 100 and 120, not the one at 90. A threshold of 0 is never granted,
        // since the old points are at least 0.
        if (reward.threshold <= before.points || reward.threshold > newPoints) continue;
        db.run("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) VALUES ($1, $2, $3, $4, $5, $6)",
               {accountId, reward.kind, reward.amount, event->name + "：" + reward.description, reward.itemId, now});
    }
}

void addNewBosses(Session& db, int64_t accountId, const std::string& eventId, int64_t count) {
    // A new row starts from the count clamped at 0, while an existing row adds the signed $4: 2
    // stored and -3 given yields 0, 2 stored and -1 given yields 1.
    db.run("INSERT INTO event_scores (account_id, event_id, new_bosses) VALUES ($1, $2, $3) "
           "ON CONFLICT (account_id, event_id) DO UPDATE SET new_bosses = "
           "CASE WHEN event_scores.new_bosses + $4 < 0 THEN 0 ELSE event_scores.new_bosses + $4 END",
           {accountId, eventId, std::max<int64_t>(count, 0), count});
}

void clearNewBosses(Session& db, int64_t accountId, const std::string& eventId) {
    // No row is created here: without one, eventStanding already reports 0 new bosses.
    db.run("UPDATE event_scores SET new_bosses = 0 WHERE account_id = $1 AND event_id = $2", {accountId, eventId});
}

int64_t rankOfPoints(Session& db, const std::string& eventId, int64_t points) {
    if (points <= 0) return 0;
    // With points of 50, 50 and 30 the ranks are 1, 1 and 3. Rows of event_scores count, not the
    // catalog's sample rankers.
    return 1 + db.query("SELECT count(*) FROM event_scores WHERE event_id = $1 AND points > $2", {eventId, points})[0].integer(0);
}

EventStanding eventStanding(Session& db, int64_t accountId, const std::string& eventId) {
    EventStanding standing;
    const Rows rows = db.query("SELECT points, score, new_bosses FROM event_scores WHERE account_id = $1 AND event_id = $2",
                               {accountId, eventId});
    if (rows.empty()) return standing;
    standing.points = rows[0].integer(0);
    standing.score = rows[0].integer(1);
    standing.newBosses = rows[0].integer(2);
    standing.rank = rankOfPoints(db, eventId, standing.points);
    return standing;
}

rapidjson::Value eventArray(Session& db, const EventInfo& event, int64_t accountId, Allocator& allocator) {
    const EventStanding standing = eventStanding(db, accountId, event.id);
    // The elements carry no names, so their order is the format: both forms share the first eight,
    // and the six added after the early return make 14.
    rapidjson::Value entry(rapidjson::kArrayType);
    entry.PushBack(text(event.id, allocator), allocator);
    entry.PushBack(text(event.name, allocator), allocator);
    entry.PushBack(text(event.type, allocator), allocator);
    entry.PushBack(event.number, allocator);
    entry.PushBack(event.bossNumber, allocator);
    entry.PushBack(standing.points, allocator);
    entry.PushBack(standing.rank, allocator);
    entry.PushBack(text(event.specialPoint, allocator), allocator);
    if (event.form == 8) return entry;
    entry.PushBack(rewardArrays(event.pointRewards, allocator), allocator);
    entry.PushBack(rewardArrays(event.rankingRewards, allocator), allocator);
    entry.PushBack(event.closed, allocator);
    entry.PushBack(standing.score, allocator);
    entry.PushBack(standing.newBosses, allocator);
    entry.PushBack(event.coinItem, allocator);
    return entry;
}

rapidjson::Value eventList(Session& db, const EventCatalog& events, int64_t accountId, Allocator& allocator) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const EventInfo& event : events.all()) list.PushBack(eventArray(db, event, accountId, allocator), allocator);
    return list;
}

} // namespace server
