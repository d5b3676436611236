#pragma once

#include <functional>
#include <map>

namespace engine {
class Dictionary;
class Node;
}

// The pages of this folder by page number, for the main layer's page registry: the quest map
// (700, parameter "target" = the map id) and the boss lists (parameters "returnPage", default
// 1900, and "target", handed back to that page when the list closes; the ranking list needs
// "eventId").
inline constexpr int kRaidBossListPage = 1910;
inline constexpr int kRankingBossListPage = 1920;
using BattlePageMaker = std::function<engine::Node*(engine::Dictionary* params)>;
std::map<int, BattlePageMaker> battlePages();

// Lets the battle read the missions of the area in GlobalConfig storyBlock, whichever of the
// two area records the opener stored there.
void installAreaMissionsReader();
