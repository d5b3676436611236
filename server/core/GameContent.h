#pragma once

#include "server/core/BattleCatalog.h"

namespace server {

// What the commands read besides the database: the content's battles, loaded at start-up, and
// whether the test switch opens the deliberately broken ones.
struct GameContent {
    BattleCatalog battles;
    bool testControl = false;
};

} // namespace server
