#pragma once

#include <cstdint>
#include <string>

#include "server/core/Store.h"

namespace server {

// The start of the server's local day holding `now`: daily quests count only from there, so
// they begin again at midnight.
int64_t localDayStart(int64_t now);

// What a quest counter stands at for the account: "avators", "weapons", "friends" (held now),
// "battleWins" and "draws" (all time, or since `since` when it is above 0). Unknown counters give 0.
int64_t questProgress(Session& db, int64_t accountId, const std::string& counter, int64_t since);

} // namespace server
