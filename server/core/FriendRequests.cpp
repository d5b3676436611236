/*
 * Stores friend requests as rows of account and member number, and looks them up again. The checks
 * run in order and the first to fail throws, so a row is inserted only after both have passed.
 */
#include "server/core/FriendRequests.h"

namespace server {

void sendFriendRequest(Session& db, const Account& account, int64_t memberId, bool sampleMember, int64_t now) {
    const Rows own = db.query("SELECT friend_id FROM accounts WHERE id = $1", {account.rowId});
    if (!own.empty() && own[0].integer(0) == memberId) throw CommandFailure("自分にはフレンド申請できません。");
    // Sample players skip this lookup because no account row carries their number.
    if (!sampleMember && db.query("SELECT 1 FROM accounts WHERE friend_id = $1", {memberId}).empty()) {
        throw CommandFailure("プレイヤーが見つかりません。");
    }
    // The unique key decides, so two requests sent at once record one.
    if (db.run("INSERT INTO member_friend_requests (account_id, member_id, created_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
               {account.rowId, memberId, now}) != 1) {
        throw CommandFailure("すでにフレンド申請しています。");
    }
}

bool sampleRequestSent(Session& db, const Account& account, int64_t memberId) {
    return !db.query("SELECT 1 FROM member_friend_requests WHERE account_id = $1 AND member_id = $2", {account.rowId, memberId})
                .empty();
}

} // namespace server
