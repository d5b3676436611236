/*
 * Opens the member choice window over the current page and turns its answer into a battle, a page
 * change or nothing. The window reports through two handlers, and each way of ending is noted in
 * one shared text that lastOutcome returns. The battle is made through the scene routes, not by
 * naming its layer.
 */
#include "app/MemberSelectStart.h"

#include "battle/BattleArea.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/driver/Script.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "main/MainLayer.h"
#include "state/GlobalConfig.h"
#include "windows/MemberSelect.h"

using namespace engine;

namespace MemberSelectStart {
namespace {

constexpr int kZOrder = 900;

std::string& outcome()
{
    static std::string last;
    return last;
}

// The party is not a parameter: it is taken from GlobalConfig, so it must be stored there before
// the answer handler runs.
void startBattle(const std::string& areaId)
{
    if (!SceneRoutes::hasRoute(SceneRoutes::kBattle)) {
        outcome() = "no battle";
        return;
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->storyBlock = BattleArea::fromMap(areaId);
    RefPtr<Dictionary> params(Dictionary::create());
    params->setInt("partyIdx", static_cast<int>(config->partyIdx));
    params->setString("areaId", areaId);
    Scene* battle = SceneRoutes::makeScene(SceneRoutes::kBattle, params.get());
    // The route may still yield no scene; then the current one stays.
    outcome() = battle ? "battle" : "no battle";
    if (battle) Director::shared().replaceScene(TransitionCrossFade::create(0.5f, battle));
}

} // namespace

void install()
{
    driver::registerGameCommand("member-select", [](const std::vector<std::string>& words, std::string& failure) {
        if (words.size() != 1) {
            failure = "member-select expects AREA";
            return false;
        }
        return open(words[0], failure);
    });
}

bool open(const std::string& areaId, std::string& failure)
{
    MainLayer* layer = MainLayer::sharedObject();
    Node* page = layer ? layer->getMenuContents() : nullptr;
    if (!page) {
        failure = "no page is shown";
        return false;
    }
    // Emptied so that an earlier result cannot be mistaken for this choice's.
    outcome().clear();
    MemberSelect::Handlers handlers;
    // areaId is captured by value because the handler runs after open has returned.
    handlers.answer = [areaId](bool cancelled) {
        if (cancelled)
            outcome() = "cancelled";
        else
            startBattle(areaId);
    };
    handlers.openFormation = [] {
        outcome() = "formation";
        if (MainLayer* main = MainLayer::sharedObject()) main->menuChange(MainLayer::kPageFormation);
    };
    page->addChild(MemberSelect::create(std::move(handlers)), kZOrder);
    return true;
}

const std::string& lastOutcome() { return outcome(); }

} // namespace MemberSelectStart
