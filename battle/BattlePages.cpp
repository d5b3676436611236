#include "battle/BattlePages.h"

#include "battle/BattleArea.h"
#include "battle/BattleLayer.h"
#include "battle/PageBattle.h"
#include "battle/PageBossList.h"
#include "battle/PageTogetherBoss.h"
#include "battle/StoryBlock.h"
#include "engine/Dictionary.h"
#include "engine/NotificationCenter.h"
#include "widgets/PageLinks.h"

using namespace engine;

namespace {

// A boss list opened as a page ("returnPage" given, the quest map's way) goes back to that page
// when it closes, with the map's "target"; laid over the page that made it (the event page's
// way) it tells that page to reload its events.
std::function<void()> returnTo(Dictionary* params)
{
    if (!params || !params->has("returnPage")) {
        return [] { NotificationCenter::shared().post(kEventListReload); };
    }
    const int page = params->getInt("returnPage");
    const std::string target = params->getString("target");
    return [page, target] {
        RefPtr<Dictionary> back(Dictionary::create());
        if (!target.empty()) back->setString("target", target);
        PageLinks::switchTo(page, back.get());
    };
}

} // namespace

std::map<int, BattlePageMaker> battlePages()
{
    return {
        {700, [](Dictionary* params) -> Node* { return PageBattle::create(params ? params->getString("target") : ""); }},
        {kRaidBossListPage, [](Dictionary* params) -> Node* {
             return PageBossList::create(returnTo(params));
         }},
        {kRankingBossListPage, [](Dictionary* params) -> Node* {
             const std::string eventId = params ? params->getString("eventId") : std::string();
             if (eventId.empty()) return nullptr;
             return PageTogetherBoss::create(eventId, returnTo(params));
         }},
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
