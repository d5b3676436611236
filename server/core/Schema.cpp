/*
 * Brings a SQLite database up to the table layout this server needs. The SQL steps sit in an
 * ordered array, and the number of steps already run is kept in the database's own user_version.
 * Migrating reads that number, refuses a database that is ahead of the array, and runs the
 * remaining steps one transaction at a time. Calling it on a current database changes nothing.
 */
#include "server/core/Schema.h"

#include <string>

#include "server/core/Database.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

// Append new steps; never edit a step that has shipped, since existing files have already run it.
const char* const kMigrations[] = {
    // 1: accounts and what a new player owns.
    R"sql(
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    friend_id INTEGER NOT NULL UNIQUE,
    user_name TEXT NOT NULL DEFAULT '',
    point INTEGER NOT NULL DEFAULT 0,
    ring INTEGER NOT NULL DEFAULT 0,
    ring_rainbow INTEGER NOT NULL DEFAULT 0,
    key_count INTEGER NOT NULL DEFAULT 0,
    organization REAL NOT NULL DEFAULT 0,
    main_party INTEGER NOT NULL DEFAULT 0,
    last_use_stamina INTEGER NOT NULL DEFAULT 0,
    last_use_trap INTEGER NOT NULL DEFAULT 0,
    token TEXT NOT NULL DEFAULT '',
    os_type TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    last_login INTEGER NOT NULL
);
CREATE TABLE avators (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    base_id INTEGER NOT NULL,
    record TEXT NOT NULL
);
CREATE INDEX avators_by_account ON avators(account_id);
CREATE TABLE weapons (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    base_id INTEGER NOT NULL,
    equipped_by INTEGER NOT NULL DEFAULT 0,
    record TEXT NOT NULL
);
CREATE INDEX weapons_by_account ON weapons(account_id);
CREATE TABLE party_slots (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    party INTEGER NOT NULL CHECK (party BETWEEN 0 AND 2),
    slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 3),
    avator_id INTEGER NOT NULL,
    PRIMARY KEY (account_id, party, slot)
);
CREATE TABLE presents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    amount INTEGER NOT NULL,
    message TEXT NOT NULL,
    item_id INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX presents_by_account ON presents(account_id);
CREATE TABLE clear_flags (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    flag TEXT NOT NULL,
    PRIMARY KEY (account_id, flag)
);
CREATE TABLE pending_tutorials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    tutorial TEXT NOT NULL,
    UNIQUE (account_id, tutorial)
);
)sql",
};

// Derived from the array, so appending a step raises the version by itself. Removing or reordering
// steps would break the match between stored numbers and array positions.
constexpr int kVersion = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));

// SQLite reports 0 for a database that never set user_version, so a new file starts from the first
// step.
int currentVersion(Database& db) {
    auto stmt = db.prepare("PRAGMA user_version");
    return stmt.step() ? static_cast<int>(stmt.columnInt(0)) : 0;
}

} // namespace

int schemaVersion() { return kVersion; }

void migrate(Database& db) {
    // Held for the whole run, from reading the version to the last commit.
    auto guard = db.lock();
    int version = currentVersion(db);
    // A higher number means steps this build does not know, so it stops before touching tables it
    // might misread.
    if (version > kVersion) {
        throw ServerError("the database has schema version " + std::to_string(version) + ", newer than this server's " +
                          std::to_string(kVersion));
    }
    // The version doubles as the index of the next step: at 0, kMigrations[0] runs and 1 is
    // stored. A failure at a later step keeps the earlier ones, and the next start resumes there.
    for (; version < kVersion; ++version) {
        Transaction tx(db);
        db.exec(kMigrations[version]);
        db.exec("PRAGMA user_version = " + std::to_string(version + 1));
        tx.commit();
    }
}

} // namespace server
