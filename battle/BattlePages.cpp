#include "battle/BattlePages.h"

#include "battle/BattleArea.h"
#include "battle/BattleLayer.h"
#include "battle/PageBattle.h"
#include "battle/StoryBlock.h"
#include "engine/Dictionary.h"

using namespace engine;

std::map<int, BattlePageMaker> battlePages()
{
    return {
        {700, [](Dictionary* params) -> Node* { return PageBattle::create(params ? params->getString("target") : ""); }},
    };
}

void installAreaMissionsReader()
{
    BattleLayer::setAreaMissionsReader([](Ref* record) -> std::vector<RefPtr<Mission>>* {
        if (auto* area = dynamic_cast<BattleArea*>(record)) return &area->missions;
        // The battle marks the missions it clears on the block's own list.
        if (auto* block = dynamic_cast<StoryBlock*>(record))
            return const_cast<std::vector<RefPtr<Mission>>*>(&block->missions());
        return nullptr;
    });
}
