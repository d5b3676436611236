/*
 * Keeps sent replies in a table so that a repeated request can be answered from it. A command
 * reads the id, looks for a stored reply under it, and records its own reply if there was none.
 * Pruning runs apart from that path and bounds the table by age and by entries per account.
 */
#include "server/core/RequestReplies.h"

#include "server/core/Command.h"
#include "server/core/Store.h"

namespace server::requestreplies {
namespace {

// True for empty text as well, so readId() tests for that separately.
bool plainHex(std::string_view text) {
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

} // namespace

// `id` is left untouched unless the result is Valid, so callers must look at the result first.
IdCheck readId(const rapidjson::Value& request, std::string& id) {
    const auto found = request.FindMember("requestId");
    if (found == request.MemberEnd()) return IdCheck::Absent;
    if (!found->value.IsString()) return IdCheck::Invalid;
    const std::string_view text(found->value.GetString(), found->value.GetStringLength());
    if (text.empty() || text.size() > kMaxIdLength || !plainHex(text)) return IdCheck::Invalid;
    id.assign(text);
    return IdCheck::Valid;
}

std::optional<std::string> find(Session& db, int64_t account, std::string_view id, std::string_view mode) {
    const auto rows =
        db.query("SELECT mode, reply FROM request_replies WHERE account_id = $1 AND request_id = $2", {account, id});
    if (rows.empty()) return std::nullopt;
    if (rows[0].text(0) != mode) throw CommandFailure("リクエストが正しくありません。");
    return rows[0].text(1);
}

void record(Session& db, int64_t account, std::string_view id, std::string_view mode, std::string_view reply,
            int64_t now) {
    db.run("INSERT INTO request_replies (account_id, request_id, mode, reply, created_at) VALUES ($1, $2, $3, $4, $5)",
           {account, id, mode, reply, now});
}

// An entry goes if either rule applies. Row number 1 is an account's highest id, so with 20
// entries the ranks 17 to 20 are deleted. An account with nothing stored since `activeSince` loses
// entries by age alone.
void prune(Store& store, int64_t now, int64_t activeSince) {
    store.transact(Access::Write, [&](Session& db) {
        // The count is trimmed only for accounts that stored something lately, so the sweep
        // costs what was written since the last one, not the whole table.
        db.run("DELETE FROM request_replies WHERE created_at < $1 OR id IN (SELECT id FROM (SELECT id, "
               "ROW_NUMBER() OVER (PARTITION BY account_id ORDER BY id DESC) AS newer FROM request_replies "
               "WHERE account_id IN (SELECT account_id FROM request_replies WHERE created_at >= $3)) ranked "
               "WHERE newer > $2)",
               {now - kKeepSeconds, kKeepPerAccount, activeSince});
    });
}

} // namespace server::requestreplies
