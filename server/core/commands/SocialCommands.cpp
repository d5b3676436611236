/*
 * Lets a player swap points for keys, manage friends, collect presents and list unlocked
 * backgrounds. The handlers work on the account's rows through ctx.db, put their answer in
 * ctx.reply and refuse a request by throwing CommandFailure. friendMaster picks one friend action
 * by the request's status and then writes the user info itself, so the friend handlers leave that
 * to it. Requests name players by friend code, which is turned into an account row id before the
 * friendship tables are used. registerSocialCommands is the entry point that ties command names to
 * handlers.
 */
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "server/core/Belongings.h"
#include "server/core/Command.h"
#include "server/core/FriendRequests.h"
#include "server/core/GameContent.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RequestFields.h"
#include "server/core/SocialState.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

// Keys for points: 44 for every 100.
constexpr int64_t kKeysPerHundredPoints = 44;
// Upper bound for friend codes in requests, 4294967295, the largest unsigned 32-bit value.
constexpr int64_t kMaxFriendCode = 0xFFFFFFFFLL;

// Seconds since the Unix epoch, used for the created_at columns.
int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// Swaps points for keys in one UPDATE, so the points never leave without the keys arriving. 300
// points give 300 * 44 / 100 = 132 keys; as points are a multiple of 100, the division leaves no
// remainder.
void pointChange(CommandContext& ctx) {
    const int64_t points = requireInteger(ctx.request, "point", INT64_MIN / 2, INT64_MAX / 2);
    if (points <= 0 || points % 100 != 0) throw CommandFailure("ポイントは100ポイント単位で交換できます。");
    // The guard in the statement decides, so two exchanges at once cannot spend the same points.
    const int64_t changed = ctx.db.run(
        "UPDATE accounts SET point = point - $1, key_count = key_count + $2 WHERE id = $3 AND point >= $1",
        {points, points * kKeysPerHundredPoints / 100, ctx.account.rowId});
    // No row changes when the balance is below the amount, so the row count is the only test of
    // the balance.
    if (changed != 1) throw CommandFailure("ポイントが足りません。");
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// The account behind a friend code, if any.
std::optional<int64_t> accountOfCode(Session& db, int64_t code) {
    const Rows rows = db.query("SELECT id FROM accounts WHERE friend_id = $1", {code});
    if (rows.empty()) return std::nullopt;
    return rows[0].integer(0);
}

// Counts only rows where the account is in account_id. That gives the right number because
// friendAccept stores each friendship once per side.
int64_t friendCount(Session& db, int64_t accountId) {
    return db.query("SELECT count(*) FROM friendships WHERE account_id = $1", {accountId})[0].integer(0);
}

// Looks up one direction only, relying on the mirrored rows that friendAccept writes.
bool areFriends(Session& db, int64_t a, int64_t b) {
    return !db.query("SELECT 1 FROM friendships WHERE account_id = $1 AND friend_account_id = $2", {a, b}).empty();
}

bool isSampleMember(const CommandContext& ctx, int64_t memberId) {
    for (const auto& member : ctx.content.battles.members()) {
        if (member.memberId == memberId) return true;
    }
    return false;
}

// Sends a request to the player whose friend code is in memberId. An account with that code comes
// first; the sample list is consulted only when there is none. The checks run from the cheapest to
// explain, unknown player or oneself, to the friend limit, and the first that fails decides the
// message.
void friendRequest(CommandContext& ctx) {
    const int64_t memberId = requireInteger(ctx.request, "memberId", 0, kMaxFriendCode);
    const auto other = accountOfCode(ctx.db, memberId);
    const int64_t self = ctx.account.rowId;
    if (!other && isSampleMember(ctx, memberId)) {
        // The support list's sample players have no account; their requests are kept by number.
        sendFriendRequest(ctx.db, ctx.account, memberId, true, now());
        ctx.reply.AddMember("message", "フレンド申請を送りました。", ctx.allocator());
        return;
    }
    if (!other) throw CommandFailure("ユーザーが見つかりません。");
    if (*other == self) throw CommandFailure("自分にフレンド申請はできません。");
    if (areFriends(ctx.db, self, *other)) throw CommandFailure("既にフレンドです。");
    // Both directions are checked, so if the other player has already asked, a second request is
    // refused and the way forward is friendAccept.
    if (!ctx.db.query("SELECT 1 FROM friend_requests WHERE (from_account_id = $1 AND to_account_id = $2) "
                      "OR (from_account_id = $2 AND to_account_id = $1)",
                      {self, *other})
             .empty()) {
        throw CommandFailure("既にフレンド申請中です。");
    }
    // Only the sender's limit is tested here; friendAccept tests both sides, since either count
    // can grow while the request waits.
    if (friendCount(ctx.db, self) >= kMaxFriends) throw CommandFailure("フレンドの上限に達しています。");
    ctx.db.run("INSERT INTO friend_requests (from_account_id, to_account_id, created_at) VALUES ($1, $2, $3)",
               {self, *other, now()});
}

// Turns a pending request into a friendship. Here friendId is the code of the player who sent the
// request, so the row looked for runs from the other account to this one.
void friendAccept(CommandContext& ctx) {
    const auto other = accountOfCode(ctx.db, requireInteger(ctx.request, "friendId", 0, kMaxFriendCode));
    const int64_t self = ctx.account.rowId;
    // Deleting the row doubles as the check that it exists: of two accepts for one request, only
    // one can delete it. The limits are tested after this, so a request survives a refusal only if
    // the thrown failure undoes the delete.
    if (!other || ctx.db.run("DELETE FROM friend_requests WHERE from_account_id = $1 AND to_account_id = $2",
                             {*other, self}) != 1) {
        throw CommandFailure("フレンド申請が見つかりません。");
    }
    if (friendCount(ctx.db, self) >= kMaxFriends) throw CommandFailure("フレンドの上限に達しています。");
    if (friendCount(ctx.db, *other) >= kMaxFriends) throw CommandFailure("相手のフレンドが上限に達しています。");
    const int64_t time = now();
    // Writes one row per direction. With self 5 and other 9 the rows are (5, 9) and (9, 5), which
    // friendCount and areFriends depend on.
    ctx.db.run("INSERT INTO friendships (account_id, friend_account_id, created_at) VALUES ($1, $2, $3), ($2, $1, $3)",
               {self, *other, time});
}

// Ends a friendship, and also withdraws or declines a pending request, as both tables are cleared
// in both directions. It fails only if neither table held a row for the pair.
void friendDelete(CommandContext& ctx) {
    const auto other = accountOfCode(ctx.db, requireInteger(ctx.request, "friendId", 0, kMaxFriendCode));
    const int64_t self = ctx.account.rowId;
    int64_t removed = 0;
    if (other) {
        removed += ctx.db.run("DELETE FROM friendships WHERE (account_id = $1 AND friend_account_id = $2) "
                              "OR (account_id = $2 AND friend_account_id = $1)",
                              {self, *other});
        removed += ctx.db.run("DELETE FROM friend_requests WHERE (from_account_id = $1 AND to_account_id = $2) "
                              "OR (from_account_id = $2 AND to_account_id = $1)",
                              {self, *other});
    }
    if (removed == 0) throw CommandFailure("フレンドが見つかりません。");
}

// Stores the result in friend_searches instead of returning it directly; at most one found account
// is kept per search.
void friendSearch(CommandContext& ctx) {
    const std::string code = requireString(ctx.request, "id");
    std::optional<int64_t> found;
    // Only 1 to 10 digits reach std::stoll, which would throw on an empty string or on a number
    // too large. Ten digits reach at most 9999999999, well inside 64 bits. Other input counts as
    // not found.
    if (!code.empty() && code.size() <= 10 && code.find_first_not_of("0123456789") == std::string::npos) {
        found = accountOfCode(ctx.db, std::stoll(code));
    }
    // The previous result goes first, even when this search finds nobody, so an old hit is not
    // left behind as the answer.
    ctx.db.run("DELETE FROM friend_searches WHERE account_id = $1", {ctx.account.rowId});
    // The player's own code is answered as not found.
    if (found && *found != ctx.account.rowId) {
        ctx.db.run("INSERT INTO friend_searches (account_id, found_account_id) VALUES ($1, $2)",
                   {ctx.account.rowId, *found});
    } else {
        ctx.reply.AddMember("message", "該当するユーザーが見つかりませんでした。", ctx.allocator());
    }
}

void friendMaster(CommandContext& ctx) {
    const std::string status = optionalString(ctx.request, "status");
    if (status == "friendRequest") {
        friendRequest(ctx);
    } else if (status == "friendAccept") {
        friendAccept(ctx);
    } else if (status == "friendDelete") {
        friendDelete(ctx);
    } else if (status == "friendSearch") {
        friendSearch(ctx);
    } else if (!status.empty()) {
        throw CommandFailure("リクエストが正しくありません。");
    }
    // A plain fetch only reads; every change above has already asked for the write.
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// Moves one present into the player state; the present row goes in the same transaction.
void receive(Session& db, const Account& account, int64_t presentId, const std::string& kind, int64_t amount,
             int64_t itemId) {
    // The column cannot be a statement parameter, so each currency has its own fixed SQL text and
    // the stored kind only selects among them.
    static const std::pair<const char*, const char*> currencies[] = {
        {"key", "UPDATE accounts SET key_count = key_count + $1 WHERE id = $2"},
        {"ring", "UPDATE accounts SET ring = ring + $1 WHERE id = $2"},
        {"ringRainbow", "UPDATE accounts SET ring_rainbow = ring_rainbow + $1 WHERE id = $2"},
        {"point", "UPDATE accounts SET point = point + $1 WHERE id = $2"},
    };
    bool done = false;
    for (const auto& [name, sql] : currencies) {
        if (kind == name) {
            db.run(sql, {amount, account.rowId});
            done = true;
        }
    }
    if (kind == "item" && lotteryCatalog().findItem(itemId)) {
        grantItem(db, account, itemId, amount);
        done = true;
    } else if (kind == "background" && findBackground(itemId)) {
        // A background the player already owns changes nothing here, but the present still counts
        // as received and is removed.
        db.run("INSERT INTO unlocked_backgrounds (account_id, background_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
               {account.rowId, itemId});
        done = true;
    }
    // What this server cannot hand out stays in the box instead of vanishing.
    if (!done) throw CommandFailure("このプレゼントは受け取れません。");
    // The delete comes after the grant, and a count other than 1 means the present was already
    // taken. The throw must then undo the grant, which is why both belong in one transaction.
    if (db.run("DELETE FROM presents WHERE id = $1 AND account_id = $2", {presentId, account.rowId}) != 1) {
        throw CommandFailure("プレゼントは受け取り済みです。");
    }
}

void presentGet(CommandContext& ctx) {
    const auto all = ctx.request.FindMember("allGetMode");
    // Only a JSON true takes everything. If the field is absent or of another type, a single
    // present is fetched and presentId is required.
    const bool takeAll = all != ctx.request.MemberEnd() && all->value.IsBool() && all->value.GetBool();
    const char* select = "SELECT id, kind, amount, item_id FROM presents WHERE account_id = $1 ORDER BY id";
    if (takeAll) {
        // Presents are handed out oldest id first. If receive refuses one, its failure ends the
        // whole command.
        for (const auto& p : ctx.db.query(select, {ctx.account.rowId})) {
            receive(ctx.db, ctx.account, p.integer(0), p.text(1), p.integer(2), p.integer(3));
        }
    } else {
        const int64_t id = requireInteger(ctx.request, "presentId", 0, INT64_MAX / 2);
        // The account is part of the condition, so the id of another player's present finds
        // nothing and gets the same answer as one already received.
        const Rows p = ctx.db.query("SELECT id, kind, amount, item_id FROM presents WHERE id = $1 AND account_id = $2",
                                    {id, ctx.account.rowId});
        if (p.empty()) throw CommandFailure("プレゼントは受け取り済みです。");
        receive(ctx.db, ctx.account, id, p[0].text(1), p[0].integer(2), p[0].integer(3));
    }
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

void backgroundList(CommandContext& ctx) {
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& row : ctx.db.query(
             "SELECT background_id FROM unlocked_backgrounds WHERE account_id = $1 ORDER BY background_id",
             {ctx.account.rowId})) {
        // An unlocked id that the catalogue does not know is left out of the list, while its row
        // stays.
        if (const CatalogueEntry* entry = findBackground(row.integer(0))) {
            list.PushBack(catalogueArray(*entry, 1, ctx.allocator()), ctx.allocator());
        }
    }
    ctx.reply.AddMember("background", list, ctx.allocator());
}

} // namespace

void registerSocialCommands(CommandTable& table) {
    table.add("pointChange", {true, pointChange});
    table.add("friendMaster", {true, friendMaster});
    table.add("presentGet", {true, presentGet});
    // The handler runs nothing but a SELECT, which fits Access::Read; a change that makes it write
    // must revisit this mark.
    table.add("backgroundList", {true, backgroundList, Access::Read});
}

} // namespace server
