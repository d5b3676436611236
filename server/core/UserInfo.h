#pragma once

#include <rapidjson/document.h>

#include "server/core/Command.h"

namespace server {

// Adds the whole player state to a reply, under the keys the client applies as user information.
// Leaves out "event" and "catalogVersion": the client would merge or override them.
void writeUserInfo(Session& db, const Account& account, rapidjson::Document& reply);

} // namespace server
