#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/Command.h"

namespace server {

class Database;
struct StarterKit;

inline constexpr size_t kUserIdLength = 24;

// A new account holding the starter kit. Runs inside the caller's transaction.
Account createAccount(Database& db, const StarterKit& starter, int64_t now);

std::optional<Account> findAccount(Database& db, std::string_view userId);

// Tutorial keys waiting for the account; they are removed as they are handed out.
std::vector<std::string> takePendingTutorials(Database& db, const Account& account);

} // namespace server
