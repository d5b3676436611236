#pragma once

#include <functional>
#include <map>

namespace engine {
class Dictionary;
class Node;
}

// The pages of this folder by page number, for the main layer's page registry: the quest map
// (700, parameter "target" = the map id).
using BattlePageMaker = std::function<engine::Node*(engine::Dictionary* params)>;
std::map<int, BattlePageMaker> battlePages();

// Lets the battle read the missions of the area in GlobalConfig storyBlock, whichever of the
// two area records the opener stored there.
void installAreaMissionsReader();
