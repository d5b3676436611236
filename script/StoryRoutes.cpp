/*
 * Registers one page factory and two scene factories, so other screens can open the story without
 * including its classes. The lambdas capture nothing and create their screen only when called.
 */
#include "script/StoryRoutes.h"

#include "engine/Dictionary.h"
#include "engine/SceneRoutes.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "script/PageStory.h"
#include "script/ScriptLayer.h"

using namespace engine;

namespace StoryRoutes {

void install()
{
    PageRegistry::registerPage(MainLayer::kPageStory, [](Dictionary*) -> Node* { return PageStory::create(); });
    SceneRoutes::registerRoute(SceneRoutes::kStoryScene, [](Dictionary* params) -> Scene* {
        return ScriptLayer::sceneWithKey(params ? params->getString("key") : std::string());
    });
    SceneRoutes::registerRoute(SceneRoutes::kStoryAlbum, [](Dictionary* params) -> Scene* {
        // Without parameters the album opens with an empty key and scene at page 0.
        if (!params) return ScriptLayer::sceneWithAlbum({}, {}, 0);
        return ScriptLayer::sceneWithAlbum(params->getString("key"), params->getString("scene"), params->getInt("page"));
    });
}

} // namespace StoryRoutes
