#pragma once

#include <cstdint>

#include "server/core/Store.h"

namespace server {

// The total experience at which each level begins (level n at element n - 1), as the client's table.
extern const int64_t kLevelExp[60];

// The highest level whose experience `exp` has reached, at most `maxLevel` (and 60).
int levelForExp(int64_t exp, int maxLevel);

// Adds `exp` to each character of the account's party `party` (one standing in two slots earns
// once): level and status values follow the new total. Runs in the caller's transaction.
void grantPartyExperience(Session& db, int64_t accountRow, int64_t party, int64_t exp);

} // namespace server
