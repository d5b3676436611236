#pragma once

#include <cstdint>
#include <vector>

#include "server/core/Store.h"

namespace server {

// The total experience at which each level begins (level n at element n - 1), as the client's table.
extern const int64_t kLevelExp[60];

// The highest level whose experience `exp` has reached, at most `maxLevel` (and 60).
int levelForExp(int64_t exp, int maxLevel);

// Adds `exp` to each of the account's characters named (0 and unknown ids are skipped): level and
// status values follow the new total. Runs in the caller's transaction.
void grantExperience(Session& db, int64_t accountRow, const std::vector<int64_t>& avatorIds, int64_t exp);

} // namespace server
