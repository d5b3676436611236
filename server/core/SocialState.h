#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "server/core/Command.h"

namespace server {

// An item or home background as the client lists it (8-element item array).
struct CatalogueEntry {
    int64_t id;
    const char* imageKey;
    const char* codeText;
    const char* description;
    const char* particle;
};

const CatalogueEntry* findBackground(int64_t id);

// The most friends one player may have.
inline constexpr int64_t kMaxFriends = 50;

// The player-state parts of the social pages, for the user information of every reply:
// "friends" (friends, requests sent, requests received, last search result), "thread" and
// "items".
rapidjson::Value friendLists(Session& db, const Account& account, rapidjson::Document::AllocatorType& allocator);
// The leader of a player's main party with the weapon it carries (27 elements); empty without one.
rapidjson::Value supportCharacter(Session& db, int64_t accountId, rapidjson::Document::AllocatorType& allocator);
rapidjson::Value threadList(Session& db, const Account& account, rapidjson::Document::AllocatorType& allocator);

struct StarterKit;

// What the starter kit gives a new account on the social side: its support threads, and sample
// players in its four friend lists. Runs inside the account's creation.
void seedStarterSocial(Session& db, const StarterKit& starter, const Account& account, int64_t now);

// The 8-element array of an entry with a count.
rapidjson::Value catalogueArray(const CatalogueEntry& entry, int64_t count, rapidjson::Document::AllocatorType& allocator);

} // namespace server
