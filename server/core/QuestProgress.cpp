/*
 * Measures an account's quest counters by querying its rows, and finds the local midnight that
 * starts a given day.
 */
#include "server/core/QuestProgress.h"

#include <ctime>

namespace server {

// Goes through calendar fields because rounding down to 86400 seconds would give midnight in UTC,
// not local time.
int64_t localDayStart(int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1; // let the library decide for that midnight
    return static_cast<int64_t>(std::mktime(&local));
}

// Held counters ignore since; the others include rows created exactly at it.
int64_t questProgress(Session& db, int64_t accountId, const std::string& counter, int64_t since) {
    // What a player holds now has no day.
    const char* held = counter == "avators"   ? "SELECT count(*) FROM avators WHERE account_id = $1"
                       : counter == "weapons" ? "SELECT count(*) FROM weapons WHERE account_id = $1"
                       : counter == "friends" ? "SELECT count(*) FROM friendships WHERE account_id = $1"
                                              : nullptr;
    if (held) return db.query(held, {accountId})[0].integer(0);
    const char* done = counter == "battleWins"
                           ? "SELECT count(*) FROM battles WHERE account_id = $1 AND status = 9 AND created_at >= $2"
                       : counter == "draws"
                           ? "SELECT coalesce(sum(draws), 0) FROM draw_log WHERE account_id = $1 AND created_at >= $2"
                           : nullptr;
    // An unknown counter gives 0 without a query. Row 0 exists even without matches, as these
    // aggregates return one row, and coalesce turns the NULL sum into 0.
    return done ? db.query(done, {accountId, since})[0].integer(0) : 0;
}

} // namespace server
