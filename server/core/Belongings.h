#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "server/core/Command.h"

namespace server {

// Items, skins and accessories a player owns, kept in their own tables and reported as the
// user-information arrays "items" (8 elements), "skins" (5) and "accessories" (6).
void writeBelongings(Session& db, const Account& account, rapidjson::Document& reply);

// Adds `amount` of an item (the count never goes below 0: a negative amount that would is refused).
void grantItem(Session& db, const Account& account, int64_t itemId, int64_t amount);
// How many of the item the player holds.
int64_t itemCount(Session& db, const Account& account, int64_t itemId);
// False when the player already owns that skin of that character kind.
bool grantSkin(Session& db, const Account& account, int64_t baseId, const std::string& name, const std::string& skinName);
void grantAccessory(Session& db, const Account& account, const std::string& imageName, const std::string& name,
                    const std::string& group);

} // namespace server
