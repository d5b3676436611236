/*
 * Keeps a table from overlay names to the functions that open them. One screen fills it through
 * setOverlay(), and others open by name without knowing the owner.
 */
#include "widgets/Routes.h"

#include <map>

namespace Routes {
namespace {

std::map<std::string, OverlayOpener>& openers()
{
    static std::map<std::string, OverlayOpener> table;
    return table;
}

} // namespace

void setOverlay(const std::string& name, OverlayOpener opener)
{
    // Empty openers are never stored, so hasOverlay() can go by presence alone and openOverlay()
    // can call what it finds without testing it.
    if (opener) {
        openers()[name] = std::move(opener);
    } else {
        openers().erase(name);
    }
}

bool hasOverlay(const std::string& name)
{
    return openers().count(name) != 0;
}

engine::Node* openOverlay(const std::string& name, engine::Node* parent, int zOrder, std::function<void()> onClose)
{
    auto found = openers().find(name);
    if (found == openers().end() || !parent) return nullptr;
    return found->second(parent, zOrder, std::move(onClose));
}

} // namespace Routes
