/*
 * Answers the event list, the event ranking and the quest list, each by adding JSON members to
 * ctx.reply. Both listEvent and rankingList call seedRankers first, so the sample players and
 * their scores are stored before anything is read for the reply. In rankingList, kRankSelect
 * supplies the columns, rankRows turns them into RankRow values, sortRows orders them and
 * RankWriter turns them into reply arrays. Quest entries come from the content's quest definitions
 * joined with the player's counted progress. The positions inside the reply arrays carry the
 * meaning, so a changed PushBack order changes what a reader of the reply sees.
 */
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "server/core/Accounts.h"
#include "server/core/Command.h"
#include "server/core/EventScores.h"
#include "server/core/GameContent.h"
#include "server/core/QuestProgress.h"
#include "server/core/RequestFields.h"
#include "server/core/StarterKit.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Rows shown above and below the player in his part of the ranking, and at the top.
constexpr int64_t kAround = 5;
constexpr int64_t kTopRows = 20;

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// Copies the bytes into the allocator, so the value stays valid after the std::string is gone. The
// size is passed along, so a zero byte inside the text does not cut it short.
rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

// The sample players of the rankings are made once per store, the first time anyone looks.
void seedRankers(CommandContext& ctx) {
    const auto& rankers = ctx.content.events.rankers();
    // With no rankers in the content, the database is not touched at all.
    if (rankers.empty()) return;
    const int64_t seeded = ctx.db.query("SELECT count(*) FROM event_sample_rankers")[0].integer(0);
    // Compares counts, so the usual request stops after one cheap query. If the store has 10 names
    // and the content grows to 12, the loop runs again and only the two new names get past the
    // insert below.
    if (seeded >= static_cast<int64_t>(rankers.size())) return;
    // Asked for before the first insert, because the commands that lead here are registered with
    // Access::Read.
    ctx.db.needWrite();
    // Works on a copy, so clearing the lists leaves the starter kit for real players unchanged.
    // Sample players thus get no sample friends, support threads, presents or tutorials of their
    // own.
    StarterKit plain = ctx.starter;
    plain.sampleFriends.clear();
    plain.supportThreads.clear();
    plain.presents.clear();
    plain.tutorials.clear();
    const int64_t at = now();
    for (const SampleRanker& ranker : rankers) {
        // The name row decides, so two servers seeding at once make each player once.
        if (ctx.db.run("INSERT INTO event_sample_rankers (name) VALUES ($1) ON CONFLICT DO NOTHING", {ranker.name}) != 1)
            continue;
        const Account account = createAccount(ctx.db, plain, at);
        // The account must exist before this step, as its row id links the name row and the scores
        // to it.
        ctx.db.run("UPDATE accounts SET user_name = $1 WHERE id = $2", {ranker.name, account.rowId});
        ctx.db.run("UPDATE event_sample_rankers SET account_id = $1 WHERE name = $2", {account.rowId, ranker.name});
        // Points decide which events get a row. A score for an event without points is not stored,
        // while points without a score are stored with score 0. Negative values become 0.
        for (const auto& [eventId, points] : ranker.points) {
            const auto score = ranker.scores.find(eventId);
            ctx.db.run("INSERT INTO event_scores (account_id, event_id, points, score) VALUES ($1, $2, $3, $4)",
                       {account.rowId, eventId, std::max<int64_t>(points, 0),
                        score == ranker.scores.end() ? 0 : std::max<int64_t>(score->second, 0)});
        }
    }
}

void listEvent(CommandContext& ctx) {
    seedRankers(ctx);
    auto& a = ctx.allocator();
    // Runs after seeding, so whatever it reads already includes the sample rows.
    ctx.reply.AddMember("event", eventList(ctx.db, ctx.content.events, ctx.account.rowId, a), a);
    rapidjson::Value talk(rapidjson::kObjectType);
    for (const auto& [key, pictures] : ctx.content.events.talk()) {
        rapidjson::Value files(rapidjson::kArrayType);
        for (const std::string& p : pictures) files.PushBack(text(p, a), a);
        talk.AddMember(text(key, a), files, a);
    }
    // AddMember moves the value and leaves talk null, so the object has to be complete before this
    // line.
    ctx.reply.AddMember("talk", talk, a);
}

struct RankRow {
    int64_t accountId = 0;
    int64_t friendId = 0;
    int64_t points = 0;
    std::string name;
};

// Reads columns by position, so it fits only queries that start with kRankSelect: account id,
// friend number, points, name.
std::vector<RankRow> rankRows(const Rows& rows) {
    std::vector<RankRow> out;
    for (const auto& row : rows) out.push_back({row.integer(0), row.integer(1), row.integer(2), row.text(3)});
    return out;
}

// Ends with a space so that callers can append their WHERE clause directly.
constexpr const char* kRankSelect =
    "SELECT e.account_id, a.friend_id, e.points, a.user_name FROM event_scores e JOIN accounts a ON a.id = e.account_id ";

class RankWriter {
public:
    // Loads the player's friends once, so entries can flag friends without a query per row. The
    // event id is kept by reference, so the caller's string must outlive the writer.
    RankWriter(CommandContext& ctx, const std::string& eventId) : ctx_(ctx), eventId_(eventId) {
        for (const auto& row : ctx.db.query("SELECT friend_account_id FROM friendships WHERE account_id = $1",
                                            {ctx.account.rowId}))
            friends_.push_back(row.integer(0));
    }

    // [friend number, rank, score, friend, name]
    rapidjson::Value entries(const std::vector<RankRow>& rows) {
        auto& a = ctx_.allocator();
        rapidjson::Value list(rapidjson::kArrayType);
        for (const RankRow& row : rows) {
            rapidjson::Value entry(rapidjson::kArrayType);
            entry.PushBack(row.friendId, a);
            // The rank is worked out from the points and not from the position in the list. That
            // lets one method serve the top, the player's surroundings and the friends, where the
            // first row need not be rank 1.
            entry.PushBack(rankOfPoints(ctx_.db, eventId_, row.points), a);
            entry.PushBack(row.points, a);
            entry.PushBack(std::find(friends_.begin(), friends_.end(), row.accountId) != friends_.end(), a);
            entry.PushBack(text(row.name, a), a);
            list.PushBack(entry, a);
        }
        return list;
    }
    const std::vector<int64_t>& friends() const { return friends_; }

private:
    CommandContext& ctx_;
    const std::string& eventId_;
    std::vector<int64_t> friends_;
};

// Highest points first; equal points in friend-number order, so the list is stable.
void sortRows(std::vector<RankRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const RankRow& x, const RankRow& y) {
        return x.points != y.points ? x.points > y.points : x.friendId < y.friendId;
    });
}

void rankingList(CommandContext& ctx) {
    const std::string eventId = requireString(ctx.request, "eventId");
    // Checked before seeding, so a request for an unknown event writes nothing.
    if (!ctx.content.events.find(eventId)) throw CommandFailure("イベントが見つかりません。");
    seedRankers(ctx);
    auto& a = ctx.allocator();
    RankWriter writer(ctx, eventId);
    // Players without points are not ranked, neither at the top nor as neighbours.
    const std::string ranked = std::string(kRankSelect) + "WHERE e.event_id = $1 AND e.points > 0 ";

    ctx.reply.AddMember(
        "topRank",
        writer.entries(rankRows(ctx.db.query(ranked + "ORDER BY e.points DESC, a.friend_id LIMIT $2", {eventId, kTopRows}))), a);

    // Has no points filter, so a player whose score row holds 0 points is found here too.
    const Rows self = ctx.db.query(std::string(kRankSelect) + "WHERE e.event_id = $1 AND e.account_id = $2",
                                   {eventId, ctx.account.rowId});
    RankRow me{ctx.account.rowId, 0, 0, ""};
    if (!self.empty()) me = rankRows(self)[0];
    else {
        // Without a score row the join yields nothing, so number and name come from the account
        // itself and the points stay 0.
        const Rows account = ctx.db.query("SELECT friend_id, user_name FROM accounts WHERE id = $1", {ctx.account.rowId});
        me.friendId = account[0].integer(0);
        me.name = account[0].text(1);
    }
    std::vector<RankRow> around;
    // A player with 0 points has no place in the ranking, so his part of it is just his own row.
    if (me.points > 0) {
        // Sorted from the player outwards, so the limit keeps the nearest rows and not the
        // leaders. For a player with 300 points and friend number 50, a row with 300 points and
        // number 40 counts as above, one with number 60 as below.
        around = rankRows(ctx.db.query(ranked + "AND (e.points > $2 OR (e.points = $2 AND a.friend_id < $3)) "
                                                "ORDER BY e.points, a.friend_id DESC LIMIT $4",
                                       {eventId, me.points, me.friendId, kAround}));
        auto below = rankRows(ctx.db.query(ranked + "AND (e.points < $2 OR (e.points = $2 AND a.friend_id > $3)) "
                                                    "ORDER BY e.points DESC, a.friend_id LIMIT $4",
                                           {eventId, me.points, me.friendId, kAround}));
        around.insert(around.end(), below.begin(), below.end());
    }
    around.push_back(me);
    // The rows above arrived nearest first and the player was added last, so only this sort gives
    // the final order of up to 11 rows.
    sortRows(around);
    ctx.reply.AddMember("playerPosition", writer.entries(around), a);

    // The player leads his own friend list even with 0 points, while friends without points are
    // left out.
    std::vector<RankRow> friends{me};
    for (int64_t other : writer.friends()) {
        const Rows row = ctx.db.query(std::string(kRankSelect) + "WHERE e.event_id = $1 AND e.account_id = $2 AND e.points > 0",
                                      {eventId, other});
        if (!row.empty()) friends.push_back(rankRows(row)[0]);
    }
    sortRows(friends);
    ctx.reply.AddMember("friendRank", writer.entries(friends), a);
}

rapidjson::Value questArrays(CommandContext& ctx, const std::vector<QuestInfo>& quests, int64_t since) {
    auto& a = ctx.allocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const QuestInfo& quest : quests) {
        // Capped at the goal: a counter of 13 against a goal of 10 is sent as 10.
        const int64_t progress = std::min(questProgress(ctx.db, ctx.account.rowId, quest.counter, since), quest.goal);
        rapidjson::Value entry(rapidjson::kArrayType);
        entry.PushBack(text(quest.key, a), a);
        entry.PushBack(text(quest.description, a), a);
        entry.PushBack(text(quest.rewardKind, a), a);
        entry.PushBack(quest.rewardAmount, a);
        entry.PushBack(quest.goal, a);
        entry.PushBack(progress, a);
        list.PushBack(entry, a);
    }
    return list;
}

void questList(CommandContext& ctx) {
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    auto& a = ctx.allocator();
    rapidjson::Value quest(rapidjson::kObjectType);
    // Normal quests pass 0 as the starting time, the daily ones the start of the current local
    // day, so the same counter can give different progress in the two lists.
    quest.AddMember("normal", questArrays(ctx, ctx.content.events.normalQuests(), 0), a);
    quest.AddMember("dairy", questArrays(ctx, ctx.content.events.dailyQuests(), localDayStart(now())), a);
    ctx.reply.AddMember("quest", quest, a);
}

} // namespace

// All three are registered for reading; the one write they can lead to, the seeding, asks for it
// itself.
void registerEventCommands(CommandTable& table) {
    table.add("listEvent", {true, listEvent, Access::Read});
    table.add("rankingList", {true, rankingList, Access::Read});
    table.add("questList", {true, questList, Access::Read});
}

} // namespace server
