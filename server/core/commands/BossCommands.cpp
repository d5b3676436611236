// Raid bosses (one player finds one, his friends may help) and ranking bosses (every player of
// the event attacks the same one), their lists, results and rewards, and the raid stamina.
#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "server/core/Belongings.h"
#include "server/core/BossBattles.h"
#include "server/core/BattleCatalog.h"
#include "server/core/Command.h"
#include "server/core/EventScores.h"
#include "server/core/GameContent.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RandomService.h"
#include "server/core/RequestFields.h"
#include "server/core/SocialState.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Message texts handed to CommandFailure. The shared ones stand here; a few used in a single
// command are written where they are thrown.
const char* const kBadRequest = "リクエストが正しくありません。";
// Also the answer when the raid exists but the player is not among its participants, so he cannot
// tell it from an unknown id.
const char* const kNoBoss = "ボスが見つかりません。";
const char* const kBossGone = "このボスとはもう戦えません。";
const char* const kNoStamina = "スタミナが足りません。";
const char* const kNoStaminaItem = "回復薬を持っていません。";
const char* const kStaminaFull = "スタミナは満タンです。";
// Not a message but a key: staminaItemId looks this name up among the items of the lottery
// catalogue.
const char* const kStaminaItem = "item_event_stamina";

// The largest signed 32-bit value. It is the upper bound for boss ids in requests and also for the
// damage a battle reports.
constexpr int64_t kMaxId = 2147483647;
// In seconds, like the other time values here, since they are all compared with std::time.
constexpr int64_t kStaminaStep = 1800; // one point comes back every half hour
constexpr int64_t kStaminaMax = 3;
// Counts the finder too, so a raid has room for four helpers. The width of raidEntry hangs on it:
// 9 values and 3 for each slot give 24, so a change here changes the layout of the reply.
constexpr int64_t kMaxParticipants = 5;
constexpr int64_t kRaidListKeep = 86400; // a defeated raid stays listed for a day after its end
constexpr int64_t kFindChance = 50;      // percent: a cleared stage of a raid map finds its boss
// How many ranking bosses, newest first, listTogetherBoss sends.
constexpr size_t kRankingListed = 5;
// Rows of a ranking result. A player placed lower gets his own row in addition.
constexpr size_t kScoreRows = 10;

// The bosses of the events. A raid boss appears for one player when he clears a stage of its
// event map; the ranking boss of an event is one for everybody, and a new one comes when the
// last has ended.
struct BossKind {
    // Matched against the event id of a request or of a stored boss, and in endBossBattle against
    // the map of the cleared area.
    const char* eventId;
    // Decides which tables a boss lives in: raid_bosses with raid_participants, or together_bosses
    // with together_scores.
    bool raid;
    const char* name;
    const char* areaId;
    int64_t bossNumber; // the enemy of the area that is the boss
    // For a ranking boss this is the level of the first one; each successor adds one to the level
    // of the boss before it.
    int64_t level;
    // Also the starting hp of a boss made in the normal course of play. A higher level does not
    // raise it.
    int64_t maxHp;
    int64_t lifetime;   // seconds from its appearance to its end
    int64_t rewardRing; // raid: every fighter of a defeated boss; ranking: the first place
};

// The order matters: seedSamples and testBossState take index 0 as the raid and index 1 as the
// ranking boss. New kinds belong after these two, or those functions must change as well.
const BossKind kBosses[] = {
    {"raid_01", true, "地下の大蛇", "raid_01_boss", 9004, 30, 3000, 3 * 3600, 100},
    {"rank_01", false, "腕比べの番人", "rank_01_boss", 9004, 40, 50000, 2 * 3600, 200},
};

// Both the event and the sort of boss must match, so asking for "raid_01" as a ranking boss gives
// nullptr. The pointer leads into the static table and stays valid for the whole run. Callers have
// to handle nullptr, because a stored boss may belong to an event that is no longer in the table.
const BossKind* kindOf(const std::string& eventId, bool raid) {
    for (const auto& kind : kBosses) {
        if (kind.raid == raid && eventId == kind.eventId) return &kind;
    }
    return nullptr;
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// Copies the characters into the allocator's memory. A rapidjson string built without an allocator
// would only point at them, and many callers pass a temporary that is gone before the reply is
// written.
rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

// Searches by name on each call and gives −1 when the catalogue has no such item. Callers must
// test for that before they use the id.
int64_t staminaItemId() {
    for (const auto& [id, kind] : lotteryCatalog().items) {
        if (kind.name == kStaminaItem) return id;
    }
    return -1;
}

// Stamina is not stored as a number of points but as this one moment, from which staminaAt works
// out the points. With no account row the answer is 0, a time so far back that the stamina counts
// as full.
int64_t lastUseStamina(Session& db, const Account& account) {
    const Rows rows = db.query("SELECT last_use_stamina FROM accounts WHERE id = $1", {account.rowId});
    return rows.empty() ? 0 : rows[0].integer(0);
}

// Points 0..3: one per half hour since lastUseStamina, never below 0 when it lies ahead.
int64_t staminaAt(int64_t last, int64_t time) {
    // The division drops the started half hour: 2700 seconds after last give 1 point, 5400 give 3,
    // and a longer wait gives no more than 3.
    return std::clamp<int64_t>((time - last) / kStaminaStep, 0, kStaminaMax);
}

// ---- raid bosses ----

struct RaidBoss {
    // The members stand in the order of the columns in kRaidColumns, and readRaid fills them by
    // position. Column list, struct and reader must change together.
    int64_t id = 0;
    std::string eventId;
    std::string areaId;
    int64_t bossNumber = 0, endTime = 0, level = 0, hp = 0, maxHp = 0, finder = 0;
    bool helpAsked = false;
};

// The alias b is part of the contract: callers append their own JOIN or WHERE to this text and
// name the columns through it.
constexpr const char* kRaidColumns =
    "SELECT b.id, b.event_id, b.area_id, b.boss_number, b.end_time, b.level, b.hp, b.max_hp, b.finder_account_id, "
    "b.help_asked FROM raid_bosses b ";

RaidBoss readRaid(const Rows::Row& r) {
    return RaidBoss{r.integer(0), r.text(1),    r.text(2),    r.integer(3),       r.integer(4), r.integer(5),
                    r.integer(6), r.integer(7), r.integer(8), r.integer(9) != 0};
}

// Gives nullopt for an unknown id. It checks neither whether the raid still lives nor whether the
// player takes part in it; that is left to the callers.
std::optional<RaidBoss> findRaid(Session& db, int64_t id) {
    const Rows rows = db.query(std::string(kRaidColumns) + "WHERE b.id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return readRaid(rows[0]);
}

// slot 0 is the finder, 1 to 4 are helpers in the order they filled the free places. friendId is
// the member number that players see, not the row id in accountId.
struct Participant {
    int64_t accountId = 0, slot = 0, damage = 0, rewardState = 0, friendId = 0;
    std::string name;
};

// Ordered by slot, so the finder comes first in lists built from this, such as raidScore. The
// inner join drops a participant whose account row is missing.
std::vector<Participant> participantsOf(Session& db, int64_t bossId) {
    std::vector<Participant> list;
    for (const auto& r : db.query("SELECT p.account_id, p.slot, p.damage, p.reward_state, a.friend_id, a.user_name "
                                  "FROM raid_participants p JOIN accounts a ON a.id = p.account_id "
                                  "WHERE p.boss_id = $1 ORDER BY p.slot",
                                  {bossId})) {
        list.push_back({r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.integer(4), r.text(5)});
    }
    return list;
}

// Reward states of a participant: nothing yet, a reward waits, the reward was taken.
enum RewardState { kNoReward = 0, kRewardWaits = 1, kRewardTaken = 2 };

// The value the client reads per participant: 1 = his reward waits; for the finder, 0 = he may
// still ask for help.
int64_t participantState(const RaidBoss& boss, const Participant& p) {
    // The reward states come before the help flag, because after the victory the finder's entry
    // must show his reward and not that he once asked for help. A helper without a reward gets 0
    // whether or not help was asked.
    if (p.rewardState == kRewardWaits) return 1;
    if (p.rewardState == kRewardTaken) return 2;
    if (p.slot == 0 && boss.helpAsked) return 3;
    return 0;
}

// The 24-element entry: the boss, the player's slot, then state, name and damage of five slots.
rapidjson::Value raidEntry(Session& db, const RaidBoss& boss, int64_t accountId, Allocator& allocator) {
    rapidjson::Value entry(rapidjson::kArrayType);
    const auto participants = participantsOf(db, boss.id);
    // Stays 0, the finder's slot, if the account is not among the participants. raidList joins on
    // the player's own row, so for its entries the slot is really his.
    int64_t ownSlot = 0;
    for (const auto& p : participants) {
        if (p.accountId == accountId) ownSlot = p.slot;
    }
    entry.PushBack(boss.id, allocator);
    entry.PushBack(text(boss.eventId, allocator), allocator);
    entry.PushBack(text(boss.areaId, allocator), allocator);
    entry.PushBack(boss.bossNumber, allocator);
    entry.PushBack(boss.endTime, allocator);
    entry.PushBack(boss.level, allocator);
    entry.PushBack(boss.hp, allocator);
    entry.PushBack(boss.maxHp, allocator);
    entry.PushBack(ownSlot, allocator);
    // Walks the slot numbers and not the participants, so that an empty slot still takes up its
    // three values (0, "", 0) and the later ones keep their positions for the client.
    for (int64_t slot = 0; slot < kMaxParticipants; ++slot) {
        const auto it = std::find_if(participants.begin(), participants.end(),
                                     [slot](const Participant& p) { return p.slot == slot; });
        entry.PushBack(it == participants.end() ? 0 : participantState(boss, *it), allocator);
        entry.PushBack(text(it == participants.end() ? std::string() : it->name, allocator), allocator);
        entry.PushBack(it == participants.end() ? 0 : it->damage, allocator);
    }
    return entry;
}

// Living raids of the player, and defeated ones for a day after their end.
rapidjson::Value raidList(Session& db, const Account& account, Allocator& allocator) {
    rapidjson::Value list(rapidjson::kArrayType);
    const int64_t time = now();
    // A raid that ran out of time with hp left drops out of the list at once. For a defeated one
    // the day counts from end_time, not from the victory: a raid with three hours to live that
    // falls after one hour stays listed for another 26 hours.
    for (const auto& r : db.query(std::string(kRaidColumns) +
                                      "JOIN raid_participants p ON p.boss_id = b.id AND p.account_id = $1 "
                                      "WHERE (b.hp > 0 AND b.end_time > $2) OR (b.hp = 0 AND b.end_time > $3) "
                                      "ORDER BY b.end_time, b.id",
                                  {account.rowId, time, time - kRaidListKeep})) {
        list.PushBack(raidEntry(db, readRaid(r), account.rowId, allocator), allocator);
    }
    return list;
}

// Stores the boss and its finder in slot 0. Other code relies on that row: the finder sees the
// raid in his list and may fight it only because he is a participant. hp is given apart from the
// kind's maxHp so that samples and tests can start with a wounded or defeated boss.
int64_t createRaid(Session& db, const BossKind& kind, int64_t finder, int64_t hp, int64_t endTime) {
    const Rows made = db.query(
        "INSERT INTO raid_bosses (event_id, area_id, boss_number, level, hp, max_hp, end_time, finder_account_id, "
        "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
        {kind.eventId, kind.areaId, kind.bossNumber, kind.level, hp, kind.maxHp, endTime, finder, now()});
    const int64_t id = made[0].integer(0);
    db.run("INSERT INTO raid_participants (boss_id, account_id, slot) VALUES ($1, $2, 0)", {id, finder});
    return id;
}

// Adds a helper in the first free slot; false when all five are taken or he is in already.
bool addParticipant(Session& db, int64_t bossId, int64_t accountId) {
    const Rows taken = db.query("SELECT slot, account_id FROM raid_participants WHERE boss_id = $1", {bossId});
    // One flag for each slot, indexed by the stored slot number, which therefore has to lie in
    // 0..4.
    std::vector<bool> used(kMaxParticipants, false);
    for (const auto& row : taken) {
        if (row.integer(1) == accountId) return false;
        used[static_cast<size_t>(row.integer(0))] = true;
    }
    // Starts at 1 because slot 0 belongs to the finder. With slots 0, 1 and 3 taken, the newcomer
    // gets 2.
    for (int64_t slot = 1; slot < kMaxParticipants; ++slot) {
        if (!used[static_cast<size_t>(slot)]) {
            db.run("INSERT INTO raid_participants (boss_id, account_id, slot) VALUES ($1, $2, $3)", {bossId, accountId, slot});
            return true;
        }
    }
    return false;
}

// The raid score entries: character, damage, name, member number, reward rings.
rapidjson::Value raidScore(Session& db, const RaidBoss& boss, Allocator& allocator) {
    rapidjson::Value score(rapidjson::kArrayType);
    // Looked up by the stored event id. When the event has no raid kind, the rings are shown as 0.
    const BossKind* kind = kindOf(boss.eventId, true);
    // Every participant gets an entry with the same rings, however much damage he dealt and
    // whether or not he has taken them already.
    for (const auto& p : participantsOf(db, boss.id)) {
        rapidjson::Value entry(rapidjson::kArrayType);
        entry.PushBack(supportCharacter(db, p.accountId, allocator), allocator);
        entry.PushBack(p.damage, allocator);
        entry.PushBack(text(p.name, allocator), allocator);
        entry.PushBack(p.friendId, allocator);
        entry.PushBack(kind ? kind->rewardRing : 0, allocator);
        score.PushBack(entry, allocator);
    }
    return score;
}

// Puts the rings into the player's presents and not straight into his balance. An amount of 0 or
// less writes nothing, which covers bosses whose kind is unknown. The function does not look for
// an earlier payment, so callers must first move the reward state and call it only if that worked.
void givePresent(Session& db, const Account& account, int64_t rings, const std::string& message) {
    if (rings <= 0) return;
    db.run("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) VALUES ($1, 'ring', $2, $3, 0, $4)",
           {account.rowId, rings, message, now()});
}

// ---- ranking bosses ----

struct TogetherBoss {
    int64_t id = 0;
    std::string eventId;
    std::string areaId;
    int64_t bossNumber = 0, endTime = 0, level = 0, hp = 0, maxHp = 0;
    // The end itself no longer counts as alive: with endTime 1000 the boss is over at 1000 and
    // still open at 999. startBossBattle draws the line for raids in the same place.
    bool over(int64_t time) const { return hp == 0 || endTime <= time; }
};

// The order must match the positions readTogether reads. There is no table alias here, so a caller
// that added a join would have to watch for ambiguous names such as id.
constexpr const char* kTogetherColumns =
    "SELECT id, event_id, area_id, boss_number, end_time, level, hp, max_hp FROM together_bosses ";

TogetherBoss readTogether(const Rows::Row& r) {
    return TogetherBoss{r.integer(0), r.text(1),    r.text(2),    r.integer(3),
                        r.integer(4), r.integer(5), r.integer(6), r.integer(7)};
}

std::optional<TogetherBoss> findTogether(Session& db, int64_t id) {
    const Rows rows = db.query(std::string(kTogetherColumns) + "WHERE id = $1", {id});
    if (rows.empty()) return std::nullopt;
    return readTogether(rows[0]);
}

// level is passed apart from the kind because it grows from boss to boss, while max_hp is taken
// from the kind. Nobody is entered as a fighter here; a score row comes with the first battle.
int64_t createTogether(Session& db, const BossKind& kind, int64_t level, int64_t hp, int64_t endTime) {
    return db
        .query("INSERT INTO together_bosses (event_id, area_id, boss_number, level, hp, max_hp, end_time, created_at) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
               {kind.eventId, kind.areaId, kind.bossNumber, level, hp, kind.maxHp, endTime, now()})[0]
        .integer(0);
}

// A new boss when none of the event is alive: the next one stands a level higher.
void keepTogetherBossAlive(Session& db, const BossKind& kind) {
    const int64_t time = now();
    // The newest boss by id decides, not the one with the latest end. So a boss that is still
    // alive but has a lower id does not hold back a new one.
    const Rows latest = db.query(std::string(kTogetherColumns) + "WHERE event_id = $1 ORDER BY id DESC LIMIT 1",
                                 {kind.eventId});
    if (!latest.empty() && !readTogether(latest[0]).over(time)) return;
    db.needWrite();
    // The first boss of the event takes the level of its kind, 40 for rank_01, and the next ones
    // 41, 42 and so on, whether the last was defeated or ran out of time.
    const int64_t level = latest.empty() ? kind.level : readTogether(latest[0]).level + 1;
    createTogether(db, kind, level, kind.maxHp, time + kind.lifetime);
}

// reward is below 0 until the player has fetched it and afterwards holds the rings he got, where 0
// is a valid amount. rank is not stored in the database; rankingOf fills it in.
struct Ranked {
    int64_t accountId = 0, damage = 0, reward = -1, rank = 0, friendId = 0;
    std::string name;
};

// Every fighter of the boss by damage; equal damage shares a rank.
std::vector<Ranked> rankingOf(Session& db, int64_t bossId) {
    std::vector<Ranked> list;
    for (const auto& r : db.query("SELECT s.account_id, s.damage, s.reward, a.friend_id, a.user_name FROM together_scores s "
                                  "JOIN accounts a ON a.id = s.account_id WHERE s.boss_id = $1 AND s.damage > 0 "
                                  "ORDER BY s.damage DESC, s.account_id",
                                  {bossId})) {
        list.push_back({r.integer(0), r.integer(1), r.integer(2), 0, r.integer(3), r.text(4)});
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // Compares with the neighbour before, which works because the query sorts by damage.
        // Damages of 500, 300, 300 and 100 give the ranks 1, 2, 2 and 4: after a tie the next rank
        // is the position in the list, not the next number. The account id in the sort keeps the
        // order of equals the same from call to call.
        list[i].rank = i > 0 && list[i].damage == list[i - 1].damage ? list[i - 1].rank : static_cast<int64_t>(i) + 1;
    }
    return list;
}

// With 200 rings for the first place, ranks 2 and 3 get 100 and every later one 20. Those who
// share a rank each get its full amount: two first places receive 200 each, and the next fighter
// has rank 3 and gets 100.
int64_t rankReward(const BossKind& kind, int64_t rank) {
    if (rank == 1) return kind.rewardRing;
    if (rank <= 3) return kind.rewardRing / 2;
    return kind.rewardRing / 10;
}

// The 12-element entry: the boss, then the player's damage, reward state (−1 = a reward
// waits), whether it is over for him, and his rank among its fighters.
rapidjson::Value togetherEntry(Session& db, const TogetherBoss& boss, const Account& account, Allocator& allocator) {
    // The whole ranking is read for the sake of one row, since a rank can only be told in
    // comparison with the others. Fighters with no damage are not in it and count here as not
    // having scored.
    const auto ranking = rankingOf(db, boss.id);
    const auto own = std::find_if(ranking.begin(), ranking.end(), [&](const Ranked& r) { return r.accountId == account.rowId; });
    const bool over = boss.over(now());
    // Guards each use of own below, which must not be dereferenced when the player is not in the
    // ranking.
    const bool scored = own != ranking.end();
    rapidjson::Value entry(rapidjson::kArrayType);
    entry.PushBack(boss.id, allocator);
    entry.PushBack(text(boss.eventId, allocator), allocator);
    entry.PushBack(text(boss.areaId, allocator), allocator);
    entry.PushBack(boss.bossNumber, allocator);
    entry.PushBack(boss.endTime, allocator);
    entry.PushBack(boss.level, allocator);
    entry.PushBack(boss.hp, allocator);
    entry.PushBack(boss.maxHp, allocator);
    entry.PushBack(scored ? own->damage : 0, allocator);
    entry.PushBack(scored && over && own->reward < 0 ? -1 : 0, allocator);
    // A boss that ran out of time with hp left reports false here as long as the player's reward
    // waits, and true once he has fetched it or if he has no score. A defeated boss reports true
    // at once, even beside a waiting reward.
    entry.PushBack(over && (!scored || own->reward >= 0 || boss.hp == 0), allocator);
    entry.PushBack(scored ? own->rank : 0, allocator);
    return entry;
}

// ---- the sample bosses of a new player ----

// What a player meets on his first look at the boss lists: a raid boss of his own, a defeated
// one with its reward waiting, a friend's asking for help; on the ranking event a boss that has
// ended with his score on it, and a living one.
void seedSamples(Session& db, const Account& account) {
    // The row in boss_samples marks the account as served, so the samples are made on the first
    // look and later calls return here.
    if (!db.query("SELECT 1 FROM boss_samples WHERE account_id = $1", {account.rowId}).empty()) return;
    db.needWrite();
    db.run("INSERT INTO boss_samples (account_id) VALUES ($1) ON CONFLICT DO NOTHING", {account.rowId});
    const int64_t time = now();
    const BossKind& raid = kBosses[0];
    // The player's own raid has 2400 of 3000 hp left, and the line below credits him with the
    // missing 600, so that hp and damage add up. 3661 seconds are one hour, one minute and one
    // second.
    const int64_t own = createRaid(db, raid, account.rowId, raid.maxHp * 4 / 5, time + 3661);
    db.run("UPDATE raid_participants SET damage = $1 WHERE boss_id = $2", {raid.maxHp / 5, own});
    // hp 0 with the end still half an hour ahead. The reward state must be set by hand, as no
    // battle ends here that would do it; without it updateEventBoss would pay nothing.
    const int64_t won = createRaid(db, raid, account.rowId, 0, time + 1800);
    db.run("UPDATE raid_participants SET damage = $1, reward_state = $2 WHERE boss_id = $3", {raid.maxHp, kRewardWaits, won});
    // The friendship that has lasted longest, with the id to settle equal times. A player without
    // friends gets no sample of a raid asking for help.
    const Rows friendRows = db.query("SELECT friend_account_id FROM friendships WHERE account_id = $1 ORDER BY created_at, "
                                     "friend_account_id LIMIT 1",
                                     {account.rowId});
    if (!friendRows.empty()) {
        const int64_t asked = createRaid(db, raid, friendRows[0].integer(0), raid.maxHp / 2, time + 2 * 3600);
        db.run("UPDATE raid_bosses SET help_asked = 1 WHERE id = $1", {asked});
        // The friend is the finder in slot 0, so the player lands in slot 1 and finds the raid in
        // his own list.
        addParticipant(db, asked, account.rowId);
    }
    const BossKind& ranking = kBosses[1];
    // Ended ten minutes ago with 16666 of 50000 hp, so it is over by time and not by defeat. The
    // score of 1234 on it lets the player fetch a ranking reward.
    const int64_t ended = createTogether(db, ranking, ranking.level, ranking.maxHp / 3, time - 600);
    db.run("INSERT INTO together_scores (boss_id, account_id, damage) VALUES ($1, $2, $3)", {ended, account.rowId, 1234});
    // Must be made after the ended one: keepTogetherBossAlive looks at the highest id, finds this
    // living boss and makes no other.
    createTogether(db, ranking, ranking.level + 1, ranking.maxHp, time + ranking.lifetime);
}

// "event": the running events with the player's values, as every boss list reply carries them.
void addEvents(CommandContext& ctx) {
    ctx.reply.AddMember("event", eventList(ctx.db, ctx.content.events, ctx.account.rowId, ctx.allocator()), ctx.allocator());
}

// ---- commands ----

void listEventBoss(CommandContext& ctx) {
    // Runs before the list is read, so that the samples are already in the first reply.
    seedSamples(ctx.db, ctx.account);
    // The player has seen his new bosses.
    for (const auto& kind : kBosses) {
        // Skipping events without new bosses keeps a plain look at the list from writing. Ranking
        // bosses are left out, as endBossBattle and askForHelp raise this count for raids alone.
        if (!kind.raid || eventStanding(ctx.db, ctx.account.rowId, kind.eventId).newBosses == 0) continue;
        ctx.db.needWrite();
        clearNewBosses(ctx.db, ctx.account.rowId, kind.eventId);
    }
    ctx.reply.AddMember("boss", raidList(ctx.db, ctx.account, ctx.allocator()), ctx.allocator());
    addEvents(ctx);
}

void listTogetherBoss(CommandContext& ctx) {
    const std::string eventId = requireString(ctx.request, "eventId");
    const BossKind* kind = kindOf(eventId, false);
    if (!kind) throw CommandFailure(kNoBoss);
    seedSamples(ctx.db, ctx.account);
    // After seedSamples, whose living sample already satisfies it. In the other order a first look
    // could create one more boss than needed.
    keepTogetherBossAlive(ctx.db, *kind);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& r : ctx.db.query(std::string(kTogetherColumns) + "WHERE event_id = $1 ORDER BY id DESC LIMIT $2",
                                      {eventId, static_cast<int64_t>(kRankingListed)})) {
        list.PushBack(togetherEntry(ctx.db, readTogether(r), ctx.account, ctx.allocator()), ctx.allocator());
    }
    ctx.reply.AddMember("boss", list, ctx.allocator());
    addEvents(ctx);
}

// A defeated raid: its score, and the player's reward into his presents the first time.
void updateEventBoss(CommandContext& ctx) {
    if (requireInteger(ctx.request, "status", 2, 2) != 2) throw CommandFailure(kBadRequest);
    const auto boss = findRaid(ctx.db, requireInteger(ctx.request, "eventBattleDataId", 1, kMaxId));
    if (!boss) throw CommandFailure(kNoBoss);
    // Read before the reward moves, and used only to find the player's own row. A player outside
    // the raid is turned away here, before the reply can tell him anything about its state.
    const auto participants = participantsOf(ctx.db, boss->id);
    const auto own = std::find_if(participants.begin(), participants.end(),
                                  [&](const Participant& p) { return p.accountId == ctx.account.rowId; });
    if (own == participants.end()) throw CommandFailure(kNoBoss);
    if (boss->hp > 0) throw CommandFailure("このボスはまだ倒されていません。");
    // A reward taken earlier is no error: the player gets the score again, without a second
    // present.
    if (own->rewardState == kRewardWaits) {
        ctx.db.needWrite();
        // The state decides: only the request that moves it hands out the reward.
        if (ctx.db.run("UPDATE raid_participants SET reward_state = $1 WHERE boss_id = $2 AND account_id = $3 AND "
                       "reward_state = $4",
                       {kRewardTaken, boss->id, ctx.account.rowId, kRewardWaits}) == 1) {
            const BossKind* kind = kindOf(boss->eventId, true);
            givePresent(ctx.db, ctx.account, kind ? kind->rewardRing : 0, "レイドボス討伐の報酬");
        }
    }
    ctx.reply.AddMember("score", raidScore(ctx.db, *boss, ctx.allocator()), ctx.allocator());
    // Read after the update, so the player's slot in this list already shows the reward as taken.
    ctx.reply.AddMember("boss", raidList(ctx.db, ctx.account, ctx.allocator()), ctx.allocator());
    addEvents(ctx);
}

// A ranking boss that is over: the ranking, and the player's reward the first time.
void togetherBossResult(CommandContext& ctx) {
    const auto boss = findTogether(ctx.db, requireInteger(ctx.request, "togetherBossId", 1, kMaxId));
    if (!boss) throw CommandFailure(kNoBoss);
    // Until the boss is over the damage still grows, and a reward paid by the present rank could
    // be wrong at the end.
    if (!boss->over(now())) throw CommandFailure("このボスとの戦いはまだ続いています。");
    const BossKind* kind = kindOf(boss->eventId, false);
    auto ranking = rankingOf(ctx.db, boss->id);
    auto& allocator = ctx.allocator();
    rapidjson::Value score(rapidjson::kArrayType);
    const auto own = std::find_if(ranking.begin(), ranking.end(), [&](const Ranked& r) { return r.accountId == ctx.account.rowId; });
    // Without a score on this boss the player gets an empty "score" and not an error.
    if (own != ranking.end()) {
        // The condition reward < 0 stands again in the UPDATE. This first test works on a row read
        // earlier; of two requests that both pass it, only the one whose UPDATE changes the row
        // gives the present.
        if (own->reward < 0) {
            const int64_t reward = kind ? rankReward(*kind, own->rank) : 0;
            ctx.db.needWrite();
            if (ctx.db.run("UPDATE together_scores SET reward = $1 WHERE boss_id = $2 AND account_id = $3 AND reward < 0",
                           {reward, boss->id, ctx.account.rowId}) == 1) {
                givePresent(ctx.db, ctx.account, reward, "ランキングボスの報酬");
            }
            // Whichever request took it, the ranking shows the reward as received.
            ranking = rankingOf(ctx.db, boss->id);
        }
        // The sum runs over all fighters, also those who get no row, so the shares in a cut list
        // may add up to less than 100. Two fighters with 300 and 100 damage show 75.0 and 25.0.
        // From here on own must not be used: the ranking may just have been replaced, and own
        // pointed into the old vector. The loop therefore finds the player by his account id.
        int64_t total = 0;
        for (const auto& r : ranking) total += r.damage;
        for (size_t i = 0; i < ranking.size(); ++i) {
            const Ranked& r = ranking[i];
            const bool player = r.accountId == ctx.account.rowId;
            // Goes on past the tenth row instead of stopping, so that the player's own row follows
            // with his true rank. For rank 57 he gets the first ten and then himself.
            if (i >= kScoreRows && !player) continue;
            rapidjson::Value entry(rapidjson::kArrayType);
            entry.PushBack(r.rank, allocator);
            entry.PushBack(total > 0 ? static_cast<double>(r.damage) * 100.0 / static_cast<double>(total) : 0.0, allocator);
            entry.PushBack(r.reward, allocator);
            entry.PushBack(text(r.name, allocator), allocator);
            entry.PushBack(supportCharacter(ctx.db, r.accountId, allocator), allocator);
            entry.PushBack(player, allocator);
            score.PushBack(entry, allocator);
        }
    }
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("score", score, allocator);
    addEvents(ctx);
}

// One recovery item fills the stamina.
void staminaRecovery(CommandContext& ctx) {
    const int64_t item = staminaItemId();
    if (item < 0 || itemCount(ctx.db, ctx.account, item) < 1) throw CommandFailure(kNoStaminaItem);
    const int64_t time = now();
    // Checked before the item is taken, so full stamina does not cost one. With 2 points and part
    // of the third, the item can still be used.
    if (staminaAt(lastUseStamina(ctx.db, ctx.account), time) >= kStaminaMax) throw CommandFailure(kStaminaFull);
    ctx.db.needWrite();
    grantItem(ctx.db, ctx.account, item, -1);
    // Set back by exactly three steps of half an hour, 5400 seconds, which staminaAt reads as 3
    // points. The count is not added to but set, so points left before are included in the three.
    ctx.db.run("UPDATE accounts SET last_use_stamina = $1 WHERE id = $2", {time - kStaminaStep * kStaminaMax, ctx.account.rowId});
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// A missing key and a value of another type, such as a string or a fraction, both give the
// fallback without an error. object must be a JSON object, as FindMember requires.
int64_t optionalInteger(const rapidjson::Value& object, const char* key, int64_t fallback) {
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : fallback;
}

// Test switch only: bosses and stamina in the states the tests start from, with times relative
// to now. Answers the new boss's number as "bossId".
void testBossState(CommandContext& ctx) {
    // Stands before the first write, so without testControl the command changes nothing.
    if (!ctx.content.testControl) throw CommandFailure("unknown mode");
    ctx.db.needWrite();
    const int64_t time = now();
    const auto& request = ctx.request;
    // The presence of the key is enough; its value is not read. The row it writes is the one
    // seedSamples looks for, so this account then gets no sample bosses.
    if (request.HasMember("noSamples"))
        ctx.db.run("INSERT INTO boss_samples (account_id) VALUES ($1) ON CONFLICT DO NOTHING", {ctx.account.rowId});
    if (request.HasMember("lastUseStaminaAgo"))
        ctx.db.run("UPDATE accounts SET last_use_stamina = $1 WHERE id = $2",
                   {time - optionalInteger(request, "lastUseStaminaAgo", 0), ctx.account.rowId});
    if (request.HasMember("staminaItems")) {
        const int64_t item = staminaItemId();
        const int64_t wanted = optionalInteger(request, "staminaItems", 0);
        // Grants the difference, so the account ends with the wanted count: with 2 in hand and 5
        // wanted it gives 3, with 0 wanted it takes 2 away.
        if (item >= 0) grantItem(ctx.db, ctx.account, item, wanted - itemCount(ctx.db, ctx.account, item));
    }
    // Stays 0 if the request makes no boss. If it asks for both a raid and a ranking boss, the
    // number of the ranking boss is the one answered.
    int64_t bossId = 0;
    if (auto it = request.FindMember("raid"); it != request.MemberEnd() && it->value.IsObject()) {
        const auto& raid = it->value;
        const BossKind& kind = kBosses[0];
        int64_t finder = ctx.account.rowId;
        if (raid.HasMember("finder") && raid["finder"].IsString()) {
            const Rows rows = ctx.db.query("SELECT id FROM accounts WHERE user_id = $1", {std::string(raid["finder"].GetString())});
            if (rows.empty()) throw CommandFailure(kBadRequest);
            finder = rows[0].integer(0);
        }
        // Held within 0..maxHp, as other code takes hp == 0 as the mark of defeat.
        const int64_t hp = std::clamp<int64_t>(optionalInteger(raid, "hp", kind.maxHp), 0, kind.maxHp);
        // A negative "endIn" gives a raid whose time has already run out.
        bossId = createRaid(ctx.db, kind, finder, hp, time + optionalInteger(raid, "endIn", kind.lifetime));
        // With another player as finder, the caller joins as a helper; otherwise the raid would
        // not show in his list.
        if (finder != ctx.account.rowId) addParticipant(ctx.db, bossId, ctx.account.rowId);
        if (optionalInteger(raid, "helpAsked", 0) != 0) ctx.db.run("UPDATE raid_bosses SET help_asked = 1 WHERE id = $1", {bossId});
        if (hp == 0) {
            // Left out, "rewardWaiting" means the reward waits. Given, anything but true makes it
            // taken. Either state goes to every participant, along with the full hp as damage.
            const bool waits = !raid.HasMember("rewardWaiting") || raid["rewardWaiting"].IsTrue();
            ctx.db.run("UPDATE raid_participants SET reward_state = $1, damage = $2 WHERE boss_id = $3",
                       {waits ? kRewardWaits : kRewardTaken, kind.maxHp, bossId});
        }
    }
    if (auto it = request.FindMember("ranking"); it != request.MemberEnd() && it->value.IsObject()) {
        const auto& ranking = it->value;
        const BossKind& kind = kBosses[1];
        const int64_t hp = std::clamp<int64_t>(optionalInteger(ranking, "hp", kind.maxHp), 0, kind.maxHp);
        bossId = createTogether(ctx.db, kind, kind.level, hp, time + optionalInteger(ranking, "endIn", kind.lifetime));
        // No score row is written for 0 or less, so the player then counts as not having fought.
        if (const int64_t damage = optionalInteger(ranking, "damage", 0); damage > 0)
            ctx.db.run("INSERT INTO together_scores (boss_id, account_id, damage) VALUES ($1, $2, $3)",
                       {bossId, ctx.account.rowId, damage});
    }
    // Puts a score on a boss that exists already, named by its id, for instance so that a second
    // account can join a ranking.
    if (auto it = request.FindMember("scoreOn"); it != request.MemberEnd() && it->value.IsObject()) {
        ctx.db.run("INSERT INTO together_scores (boss_id, account_id, damage) VALUES ($1, $2, $3)",
                   {optionalInteger(it->value, "bossId", 0), ctx.account.rowId, optionalInteger(it->value, "damage", 0)});
    }
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("bossId", bossId, ctx.allocator());
}

// The friends named by "helpIds" ("-1": none) join the raid while it has room.
void askForHelp(CommandContext& ctx, const RaidBoss& boss) {
    const std::string ids = optionalString(ctx.request, "helpIds");
    // Asking is the finder's right and works once per raid. An empty list leaves the flag alone,
    // so he can still ask after a later battle, while "-1" uses up the chance without inviting
    // anyone.
    if (ids.empty() || boss.finder != ctx.account.rowId || boss.helpAsked) return;
    ctx.db.run("UPDATE raid_bosses SET help_asked = 1 WHERE id = $1", {boss.id});
    size_t start = 0;
    // For "12,34" the pieces are "12" from position 0 and "34" from position 3; then start is 6,
    // past the length of 5, and the loop ends. Where no comma is left, min turns npos into the
    // length. A comma at the very end yields one more piece, an empty one.
    while (start <= ids.size()) {
        const size_t comma = std::min(ids.find(',', start), ids.size());
        const std::string piece = ids.substr(start, comma - start);
        start = comma + 1;
        int64_t friendCode = 0;
        try {
            friendCode = parseInteger(piece);
        } catch (const std::exception&) {
            throw CommandFailure(kBadRequest);
        }
        // Skips just this piece; the numbers after it are still read.
        if (friendCode < 0) continue;
        // Only the player's friends may be asked.
        const Rows helper = ctx.db.query("SELECT o.id FROM friendships f JOIN accounts o ON o.id = f.friend_account_id "
                                         "WHERE f.account_id = $1 AND o.friend_id = $2",
                                         {ctx.account.rowId, friendCode});
        // The count of new bosses rises only for a friend who was really added. One who is in the
        // raid already, or who finds all slots taken, gets no notice.
        if (!helper.empty() && addParticipant(ctx.db, boss.id, helper[0].integer(0)))
            addNewBosses(ctx.db, helper[0].integer(0), boss.eventId, 1);
    }
}

} // namespace

// Tells a boss battle by the request: without either boss id it returns nullopt and touches
// nothing, so the caller can treat the battle as an ordinary one. Otherwise it checks the boss,
// the player's right to fight it and the area, and then spends one point of stamina. It throws
// CommandFailure on the first check that fails, before the stamina is written.
std::optional<BossBattle> startBossBattle(CommandContext& ctx) {
    const bool raid = ctx.request.HasMember("eventBattleDataId");
    if (!raid && !ctx.request.HasMember("togetherBossId")) return std::nullopt;
    const int64_t id = requireInteger(ctx.request, raid ? "eventBattleDataId" : "togetherBossId", 1, kMaxId);
    const std::string areaId = requireString(ctx.request, "areaId");
    const int64_t time = now();
    // The boss number and the area are filled in below, once the boss is found.
    BossBattle battle{raid, id, 0, nullptr};
    std::string bossArea;
    if (raid) {
        const auto boss = findRaid(ctx.db, id);
        if (!boss) throw CommandFailure(kNoBoss);
        // Taking part is a condition for raids alone. A ranking boss is open to everybody and
        // needs no row beforehand.
        if (ctx.db.query("SELECT 1 FROM raid_participants WHERE boss_id = $1 AND account_id = $2", {id, ctx.account.rowId})
                .empty())
            throw CommandFailure(kNoBoss);
        if (boss->hp <= 0 || boss->endTime <= time) throw CommandFailure(kBossGone);
        battle.bossNumber = boss->bossNumber;
        bossArea = boss->areaId;
    } else {
        const auto boss = findTogether(ctx.db, id);
        if (!boss) throw CommandFailure(kNoBoss);
        if (boss->over(time)) throw CommandFailure(kBossGone);
        battle.bossNumber = boss->bossNumber;
        bossArea = boss->areaId;
    }
    // The area of the stored boss decides. The request must name the same one, or a battle could
    // be started in one area and counted for a boss of another.
    if (areaId != bossArea) throw CommandFailure(kBadRequest);
    battle.area = ctx.content.battles.area(bossArea);
    if (!battle.area) throw CommandFailure(kNoBoss);
    const int64_t last = lastUseStamina(ctx.db, ctx.account);
    if (staminaAt(last, time) < 1) throw CommandFailure(kNoStamina);
    // Moves the moment forward by half an hour, which is one point. A player with last 2700
    // seconds ago has 1 point; afterwards it lies 900 seconds ago, so he has 0 and keeps his
    // started half hour. The max first pulls a long-past moment up to 5400 seconds ago: full
    // stamina becomes 3600 seconds, 2 points. Without it a long absence would pay for many
    // battles.
    ctx.db.run("UPDATE accounts SET last_use_stamina = $1 WHERE id = $2",
               {std::max(last, time - kStaminaStep * kStaminaMax) + kStaminaStep, ctx.account.rowId});
    return battle;
}

// Ties the battle to its boss. endBossBattle has just the battle id to go by and takes a battle
// without this row for an ordinary stage, so this must be called for each battle that
// startBossBattle accepted. The kind "raid" is compared there as text.
void recordBossBattle(CommandContext& ctx, int64_t battleId, const BossBattle& boss) {
    ctx.db.run("INSERT INTO boss_battles (battle_id, kind, boss_id) VALUES ($1, $2, $3)",
               {battleId, boss.raid ? "raid" : "ranking", boss.bossId});
    // StringRef keeps the pointer without copying, which is fine for literals, as they last for
    // the whole run.
    ctx.reply.AddMember(rapidjson::StringRef(boss.raid ? "raidBoss" : "togetherBoss"), true, ctx.allocator());
}

void endBossBattle(CommandContext& ctx, int64_t battleId, const BattleArea& area, bool cleared) {
    auto& allocator = ctx.allocator();
    const Rows rows = ctx.db.query("SELECT kind, boss_id FROM boss_battles WHERE battle_id = $1", {battleId});
    if (rows.empty()) {
        // A cleared stage of a raid event's map may wake that event's boss for the player.
        const BossKind* kind = kindOf(area.map, true);
        // below(100) gives 0 to 99, so 50 of the 100 values, 0 to 49, go on to find the boss.
        if (!cleared || !kind || static_cast<int64_t>(random().below(100)) >= kFindChance) return;
        createRaid(ctx.db, *kind, ctx.account.rowId, kind->maxHp, now() + kind->lifetime);
        addNewBosses(ctx.db, ctx.account.rowId, kind->eventId, 1);
        ctx.reply.AddMember("eventBoss", text(kind->name, allocator), allocator);
        return;
    }
    const bool raid = rows[0].text(0) == "raid";
    const int64_t bossId = rows[0].integer(1);
    // The key is read with exactly this spelling. Without it the battle counts as 0 damage.
    const int64_t damage =
        ctx.request.HasMember("bossDamege") ? requireInteger(ctx.request, "bossDamege", 0, kMaxId) : 0;
    // A table name cannot be a bound parameter, so it is put into the text. It comes from these
    // two literals and not from the request.
    const char* const table = raid ? "raid_bosses" : "together_bosses";
    const Rows event = ctx.db.query(std::string("SELECT event_id FROM ") + table + " WHERE id = $1", {bossId});
    // The damage dealt counts as event points and as the ranking value.
    if (!event.empty() && damage > 0)
        addEventScore(ctx.db, ctx.content.events, ctx.account.rowId, event[0].text(0), damage, damage, now());
    // The new hp is worked out in the database from the stored value, not from one read earlier,
    // since several players may fight the same boss at once. It stops at 0: 100 hp less 250 damage
    // leave 0, which the tests for defeat, hp == 0, depend on.
    ctx.db.run(std::string("UPDATE ") + table + " SET hp = CASE WHEN hp > $1 THEN hp - $1 ELSE 0 END WHERE id = $2",
               {damage, bossId});
    if (!raid) {
        // Adds up over the battles: 100 and then 250 damage make 350. A battle with 0 damage may
        // leave a row too, but rankingOf passes over it.
        ctx.db.run("INSERT INTO together_scores (boss_id, account_id, damage) VALUES ($1, $2, $3) "
                   "ON CONFLICT (boss_id, account_id) DO UPDATE SET damage = together_scores.damage + $3",
                   {bossId, ctx.account.rowId, damage});
        return;
    }
    ctx.db.run("UPDATE raid_participants SET damage = damage + $1 WHERE boss_id = $2 AND account_id = $3",
               {damage, bossId, ctx.account.rowId});
    // Read again after both updates, so that hp and the damage in the score include this battle.
    const auto boss = findRaid(ctx.db, bossId);
    if (!boss) return;
    // A battle that ends after the raid has already fallen also sees hp 0, but finds no
    // participant left in kNoReward. It changes no row and reports no victory, so rewards already
    // waiting or taken are not reset.
    if (boss->hp == 0) {
        // This battle brought it down: every fighter's reward waits in the list.
        if (ctx.db.run("UPDATE raid_participants SET reward_state = $1 WHERE boss_id = $2 AND reward_state = $3",
                       {kRewardWaits, bossId, kNoReward}) > 0) {
            ctx.reply.AddMember("bossResult", raidScore(ctx.db, *boss, allocator), allocator);
            ctx.reply.AddMember("bossResultType", "raid", allocator);
        }
    } else if (!cleared) {
        askForHelp(ctx, *boss);
    }
}

// The names are the commands clients send. testBossState is entered like the others and refuses by
// itself when testControl is off. The battle functions above are not commands; other code calls
// them directly.
void registerBossCommands(CommandTable& table) {
    table.add("listEventBoss", {true, listEventBoss});
    table.add("listTogetherBoss", {true, listTogetherBoss});
    table.add("updateEventBoss", {true, updateEventBoss});
    table.add("togetherBossResult", {true, togetherBossResult});
    table.add("staminaRecovery", {true, staminaRecovery});
    table.add("testBossState", {true, testBossState});
}

} // namespace server
