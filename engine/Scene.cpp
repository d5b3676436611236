/*
 * Builds scene nodes sized to the director's visible area, with a centred anchor point.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Scene* Scene::create()
{
    return makeAutoreleased<Scene>();
}

Scene::Scene()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::shared().visibleSize());
}

} // namespace engine
