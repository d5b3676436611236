#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/Command.h"

namespace server {

struct StarterKit;

inline constexpr size_t kUserIdLength = 24;

// A new account holding the starter kit. Runs inside the caller's transaction.
Account createAccount(Session& db, const StarterKit& starter, int64_t now);

std::optional<Account> findAccount(Session& db, std::string_view userId);

// Tutorial keys waiting for the account; they are removed as they are handed out, and a key
// taken by one request is never handed out by another (the delete decides, not a prior read).
std::vector<std::string> takePendingTutorials(Session& db, const Account& account);

} // namespace server
