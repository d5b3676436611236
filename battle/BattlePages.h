#pragma once

#include <functional>
#include <map>

namespace engine {
class Dictionary;
class Node;
}

// The pages of this folder by page number, for the main layer's page registry: the quest map
// (700, parameter "target" = the map id) and the boss lists (the ranking list needs "eventId").
// A boss list given "returnPage" switches to that page when it closes (handing back "target");
// without one it was laid over its opener and posts kEventListReload instead.
inline constexpr int kRaidBossListPage = 1910;
inline constexpr int kRankingBossListPage = 1920;
inline constexpr const char* kEventListReload = "gdt_event_list_reload";
using BattlePageMaker = std::function<engine::Node*(engine::Dictionary* params)>;
std::map<int, BattlePageMaker> battlePages();

// Lets the battle read the missions of the area in GlobalConfig storyBlock, whichever of the
// two area records the opener stored there.
void installAreaMissionsReader();
