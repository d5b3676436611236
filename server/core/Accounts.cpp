#include "server/core/Accounts.h"

#include "server/core/Database.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSecret.h"
#include "server/core/StarterKit.h"

namespace server {
namespace {

bool exists(Database& db, const char* sql, std::string_view text, int64_t number) {
    auto stmt = db.prepare(sql);
    if (text.empty()) {
        stmt.bind(1, number);
    } else {
        stmt.bind(1, text);
    }
    return stmt.step();
}

// Random values are unique in practice; the loop only guards against the astronomically rare repeat.
std::string newUserId(Database& db) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string id = randomToken(kUserIdLength);
        if (!exists(db, "SELECT 1 FROM accounts WHERE user_id = ?1", id, 0)) return id;
    }
    throw ServerError("could not draw a fresh account id");
}

int64_t newFriendId(Database& db) {
    // Nine digits: short enough to type into the friend search, within the client's 32-bit field.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int64_t id = randomInteger(100000000, 999999999);
        if (!exists(db, "SELECT 1 FROM accounts WHERE friend_id = ?1", {}, id)) return id;
    }
    throw ServerError("could not draw a fresh friend code");
}

} // namespace

Account createAccount(Database& db, const StarterKit& starter, int64_t now) {
    Account account;
    account.userId = newUserId(db);
    db.prepare("INSERT INTO accounts (user_id, friend_id, point, ring, ring_rainbow, key_count, created_at, last_login) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)")
        .bind(1, account.userId)
        .bind(2, newFriendId(db))
        .bind(3, starter.point)
        .bind(4, starter.ring)
        .bind(5, starter.ringRainbow)
        .bind(6, starter.key)
        .bind(7, now)
        .run();
    account.rowId = db.lastInsertId();

    std::vector<int64_t> avatorIds;
    for (const auto& avator : starter.avators) {
        db.prepare("INSERT INTO avators (account_id, base_id, record) VALUES (?1, ?2, ?3)")
            .bind(1, account.rowId)
            .bind(2, avator.baseId)
            .bind(3, avator.record)
            .run();
        avatorIds.push_back(db.lastInsertId());
    }
    for (size_t w = 0; w < starter.weapons.size(); ++w) {
        int64_t bearer = 0;
        for (size_t a = 0; a < starter.avators.size(); ++a) {
            if (starter.equippedWeapon[a] == static_cast<int64_t>(w)) bearer = avatorIds[a];
        }
        db.prepare("INSERT INTO weapons (account_id, base_id, equipped_by, record) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, account.rowId)
            .bind(2, starter.weapons[w].baseId)
            .bind(3, bearer)
            .bind(4, starter.weapons[w].record)
            .run();
    }
    // Every slot is stored, so a party is always three lists of four (0 = empty slot).
    for (int party = 0; party < 3; ++party) {
        for (int slot = 0; slot < 4; ++slot) {
            const size_t index = static_cast<size_t>(slot);
            const int64_t id = party == 0 && index < avatorIds.size() ? avatorIds[index] : 0;
            db.prepare("INSERT INTO party_slots (account_id, party, slot, avator_id) VALUES (?1, ?2, ?3, ?4)")
                .bind(1, account.rowId)
                .bind(2, party)
                .bind(3, slot)
                .bind(4, id)
                .run();
        }
    }
    for (const auto& present : starter.presents) {
        db.prepare("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .bind(1, account.rowId)
            .bind(2, present.kind)
            .bind(3, present.amount)
            .bind(4, present.message)
            .bind(5, present.itemId)
            .bind(6, now)
            .run();
    }
    for (const auto& tutorial : starter.tutorials) {
        db.prepare("INSERT OR IGNORE INTO pending_tutorials (account_id, tutorial) VALUES (?1, ?2)")
            .bind(1, account.rowId)
            .bind(2, tutorial)
            .run();
    }
    return account;
}

std::optional<Account> findAccount(Database& db, std::string_view userId) {
    if (userId.empty()) return std::nullopt;
    auto stmt = db.prepare("SELECT id, user_id FROM accounts WHERE user_id = ?1");
    stmt.bind(1, userId);
    if (!stmt.step()) return std::nullopt;
    return Account{stmt.columnInt(0), stmt.columnText(1)};
}

std::vector<std::string> takePendingTutorials(Database& db, const Account& account) {
    std::vector<std::string> keys;
    auto stmt = db.prepare("SELECT tutorial FROM pending_tutorials WHERE account_id = ?1 ORDER BY id");
    stmt.bind(1, account.rowId);
    while (stmt.step()) keys.push_back(stmt.columnText(0));
    db.prepare("DELETE FROM pending_tutorials WHERE account_id = ?1").bind(1, account.rowId).run();
    return keys;
}

} // namespace server
