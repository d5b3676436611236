#pragma once

#include "server/core/BattleCatalog.h"
#include "server/core/EventCatalog.h"
#include "server/core/QuestMaps.h"

namespace server {

// What the commands read besides the database: the content's battles, loaded at start-up, and
// whether the test switch opens the deliberately broken ones.
struct GameContent {
    BattleCatalog battles;
    QuestMaps maps; // the quest map files of the set, for the story areas
    EventCatalog events; // the running events, their talk pictures, the quests
    bool testControl = false;
};

} // namespace server
