/*
 * Creates accounts with their starting belongings, finds them by user id and hands out queued
 * tutorials. createAccount() inserts the account row first, because the later rows carry its id,
 * and then the avators, because weapons and party slots refer to the ids these inserts return. The
 * helpers throw ServerError when they cannot draw a free value or get an id back, which ends the
 * creation at that point.
 */
#include "server/core/Accounts.h"

#include <algorithm>

#include "server/core/Belongings.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSecret.h"
#include "server/core/SocialState.h"
#include "server/core/StarterKit.h"
#include "server/core/Store.h"

namespace server {
namespace {

// Random values are unique in practice; the loop only guards against the astronomically rare
// repeat, and the unique keys decide if two servers ever draw the same value at once.
std::string newUserId(Session& db) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string id = randomToken(kUserIdLength);
        if (db.query("SELECT 1 FROM accounts WHERE user_id = $1", {id}).empty()) return id;
    }
    throw ServerError("could not draw a fresh account id");
}

// Repeats are far likelier here than with user ids, hence more attempts: with a million accounts
// about one draw in 900 hits a taken code.
int64_t newFriendId(Session& db) {
    // Nine digits: short enough to type into the friend search, within the client's 32-bit field.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int64_t id = randomInteger(100000000, 999999999);
        if (db.query("SELECT 1 FROM accounts WHERE friend_id = $1", {id}).empty()) return id;
    }
    throw ServerError("could not draw a fresh friend code");
}

int64_t insertReturningId(Session& db, std::string_view sql, SqlParams params) {
    const Rows rows = db.query(sql, params);
    // Checked before rows[0] is read; the statement must insert exactly one row and return its id
    // as the first column.
    if (rows.size() != 1) throw ServerError("an insert returned no id");
    return rows[0].integer(0);
}

} // namespace

Account createAccount(Session& db, const StarterKit& starter, int64_t now) {
    db.needWrite();
    Account account;
    account.userId = newUserId(db);
    // $7 is used twice, so created_at and last_login start out equal.
    account.rowId = insertReturningId(
        db,
        "INSERT INTO accounts (user_id, friend_id, point, ring, ring_rainbow, key_count, created_at, last_login) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $7) RETURNING id",
        {account.userId, newFriendId(db), starter.point, starter.ring, starter.ringRainbow, starter.key, now});

    // Filled in the order of starter.avators, so an index into that list is also an index into
    // this one.
    std::vector<int64_t> avatorIds;
    for (const auto& avator : starter.avators) {
        avatorIds.push_back(insertReturningId(
            db, "INSERT INTO avators (account_id, base_id, record) VALUES ($1, $2, $3) RETURNING id",
            {account.rowId, avator.baseId, avator.record}));
    }
    for (size_t w = 0; w < starter.weapons.size(); ++w) {
        // 0 means that nobody carries the weapon. equippedWeapon holds one weapon index per avator
        // and needs an entry for each: with {1, -1}, weapon 1 goes to the first avator and weapon
        // 0 to no one. If two avators name the same weapon, the later one gets it.
        int64_t bearer = 0;
        for (size_t a = 0; a < starter.avators.size(); ++a) {
            if (starter.equippedWeapon[a] == static_cast<int64_t>(w)) bearer = avatorIds[a];
        }
        db.run("INSERT INTO weapons (account_id, base_id, equipped_by, record) VALUES ($1, $2, $3, $4)",
               {account.rowId, starter.weapons[w].baseId, bearer, starter.weapons[w].record});
    }
    // Every slot is stored, so a party is always three lists of four (0 = empty slot).
    for (int party = 0; party < 3; ++party) {
        for (int slot = 0; slot < 4; ++slot) {
            const size_t index = static_cast<size_t>(slot);
            // The layout without starter parties: the first avators fill party 0 and the rest
            // stays empty. Ids 11 and 12 give 11, 12, 0, 0.
            int64_t id = party == 0 && index < avatorIds.size() ? avatorIds[index] : 0;
            if (!starter.parties.empty()) {
                // A party missing from the starter kit counts as an empty list. The conditional
                // yields a temporary vector, which the const reference keeps alive for the next
                // line.
                const auto& slots = static_cast<size_t>(party) < starter.parties.size() ? starter.parties[party] : std::vector<int64_t>{};
                // Entries are avator indexes, not ids, and must be below the number of avators; a
                // negative one is an empty slot. With ids 11 and 12, the list {1, -1, 0} is stored
                // as 12, 0, 11, 0.
                id = index < slots.size() && slots[index] >= 0 ? avatorIds[static_cast<size_t>(slots[index])] : 0;
            }
            db.run("INSERT INTO party_slots (account_id, party, slot, avator_id) VALUES ($1, $2, $3, $4)",
                   {account.rowId, party, slot, id});
        }
    }
    for (const auto& present : starter.presents) {
        db.run("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) "
               "VALUES ($1, $2, $3, $4, $5, $6)",
               {account.rowId, present.kind, present.amount, present.message, present.itemId, now});
    }
    for (const auto& skin : starter.skins) grantSkin(db, account, skin.baseId, skin.name, skin.skinName);
    for (const auto& accessory : starter.accessories) grantAccessory(db, account, accessory.imageName, accessory.name, accessory.group);
    seedStarterSocial(db, starter, account, now);
    for (const auto& tutorial : starter.tutorials) {
        // A tutorial that runs into a unique key is passed over instead of failing the creation.
        db.run("INSERT INTO pending_tutorials (account_id, tutorial) VALUES ($1, $2) ON CONFLICT DO NOTHING",
               {account.rowId, tutorial});
    }
    return account;
}

std::optional<Account> findAccount(Session& db, std::string_view userId) {
    // An empty id gives no account without asking the database.
    if (userId.empty()) return std::nullopt;
    const Rows rows = db.query("SELECT id, user_id FROM accounts WHERE user_id = $1", {userId});
    if (rows.empty()) return std::nullopt;
    return Account{rows[0].integer(0), rows[0].text(1)};
}

std::vector<std::string> takePendingTutorials(Session& db, const Account& account) {
    db.needWrite();
    // Reading and deleting in one statement means that two requests at the same time cannot both
    // receive the same row.
    const Rows rows = db.query("DELETE FROM pending_tutorials WHERE account_id = $1 RETURNING id, tutorial", {account.rowId});
    std::vector<std::pair<int64_t, std::string>> taken;
    for (const auto& row : rows) taken.emplace_back(row.integer(0), row.text(1));
    // RETURNING has no order of its own; hand the keys out in the order they were queued.
    std::sort(taken.begin(), taken.end());
    // Pairs sort by their first part, the row id; only the keys are passed on, and an empty queue
    // gives an empty list.
    std::vector<std::string> keys;
    for (auto& [id, key] : taken) keys.push_back(std::move(key));
    return keys;
}

} // namespace server
