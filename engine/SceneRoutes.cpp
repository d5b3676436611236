#include "engine/SceneRoutes.h"

#include <map>

namespace engine::SceneRoutes {
namespace {

std::map<std::string, Maker>& makers()
{
    static std::map<std::string, Maker> table;
    return table;
}

} // namespace

void registerRoute(const std::string& name, Maker maker)
{
    if (!maker) {
        makers().erase(name);
        return;
    }
    makers()[name] = std::move(maker);
}

void unregisterRoute(const std::string& name)
{
    makers().erase(name);
}

bool hasRoute(const std::string& name)
{
    return makers().count(name) != 0;
}

Scene* makeScene(const std::string& name, Dictionary* params)
{
    auto found = makers().find(name);
    if (found == makers().end()) return nullptr;
    // A copy, so a maker that re-registers its own name does not destroy itself mid-call.
    Maker maker = found->second;
    return maker(params);
}

} // namespace engine::SceneRoutes
