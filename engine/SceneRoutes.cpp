#include "engine/SceneRoutes.h"

#include <map>

namespace engine::SceneRoutes {
namespace {

std::map<std::string, Maker>& table()
{
    static std::map<std::string, Maker> makers;
    return makers;
}

} // namespace

void set(const std::string& name, Maker maker)
{
    if (maker)
        table()[name] = std::move(maker);
    else
        table().erase(name);
}

bool has(const std::string& name)
{
    return table().count(name) > 0;
}

Scene* make(const std::string& name, Dictionary* params)
{
    auto found = table().find(name);
    return found == table().end() ? nullptr : found->second(params);
}

} // namespace engine::SceneRoutes
