/*
 * Turns experience into levels and adds earned experience to stored character records.
 * grantExperience loads each record, adds the amount, has levelForExp find the level and rewrites
 * the values that depend on it. Nothing here opens a transaction, so when a damaged record throws,
 * the records updated before it stay changed unless the caller rolls back.
 */
#include "server/core/Experience.h"

#include <algorithm>
#include <set>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/LevelTable.h"
#include "server/core/ServerError.h"

namespace server {

// Entry i is the total experience needed for level i + 1. The values must ascend, because
// levelForExp stops at the first one not reached.
const int64_t kLevelExp[60] = {
    0,     3,     7,     13,    22,    35,    53,    76,    106,   143,   188,   242,   306,   380,   466,
    564,   675,   800,   940,   1096,  1269,  1459,  1667,  1894,  2141,  2409,  2699,  3011,  3347,  3707,
    4092,  4503,  4941,  5407,  5901,  6424,  6978,  7563,  8179,  8828,  9511,  10228, 10980, 11769, 12595,
    13458, 14360, 15302, 16284, 17307, 18372, 19480, 20632, 21829, 23071, 24360, 25696, 27080, 28513, 30000,
};

int levelForExp(int64_t exp, int maxLevel) {
    // The limit of 60 also keeps the index inside the table. With 10 experience, 3 and 7 are
    // reached and 13 is not, so the level is 3.
    const int cap = std::clamp(maxLevel, 1, 60);
    int level = 1;
    while (level < cap && kLevelExp[level] <= exp) ++level;
    return level;
}

void grantExperience(Session& db, int64_t accountRow, const std::vector<int64_t>& avatorIds, int64_t exp) {
    if (exp <= 0) return;
    // A character standing in two slots still earns once.
    const std::set<int64_t> ids(avatorIds.begin(), avatorIds.end());
    for (const int64_t id : ids) {
        if (id <= 0) continue;
        // Matching the account as well skips characters of other players, so the update below can
        // go by id alone.
        const Rows rows = db.query("SELECT record FROM avators WHERE id = $1 AND account_id = $2", {id, accountRow});
        if (rows.empty()) continue;
        rapidjson::Document record;
        const std::string& text = rows[0].text(0);
        record.Parse(text.c_str(), text.size());
        if (record.HasParseError() || !record.IsArray() || record.Size() != 27) throw ServerError("a stored record is damaged");
        auto number = [&](size_t i) { return record[i].IsNumber() ? record[i].GetDouble() : 0.0; };
        // Stored experience is far below the cap; the sum stays in range however often it is granted.
        const int64_t total = std::min<int64_t>(static_cast<int64_t>(number(2)) + exp, 1000000000);
        // Element 15 is the character's own level limit; if it is not a number it reads as 0,
        // which levelForExp raises to 1.
        const int level = levelForExp(total, static_cast<int>(number(15)));
        const int overLimit = static_cast<int>(std::clamp(number(6), 0.0, 4.0));
        record[2].SetInt64(total);
        record[3].SetInt(level);
        // The sources are crossed: element 4 is computed from element 13, and element 5 from
        // element 12.
        record[4].SetInt64(statusAtLevel(number(13), level, overLimit));
        record[5].SetInt64(statusAtLevel(number(12), level, overLimit));
        db.run("UPDATE avators SET record = $1 WHERE id = $2", {envelope::writeCompactJson(record), id});
    }
}

} // namespace server
