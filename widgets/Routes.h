#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
}

// Overlays that one screen opens over another without including it (the battle's continue and
// the menu bar open the shop, which lives with the lottery). The screen that owns an overlay
// installs its opener at start; callers open it by name.
namespace Routes {

inline constexpr const char* kShop = "shop";

// Makes the overlay, adds it to `parent` at `zOrder` and arranges for `onClose` to run once,
// after it has gone. Returns the overlay.
using OverlayOpener = std::function<engine::Node*(engine::Node* parent, int zOrder, std::function<void()> onClose)>;

// Replaces any opener installed for the name before; an empty opener removes it.
void setOverlay(const std::string& name, OverlayOpener opener);
bool hasOverlay(const std::string& name);
// None, and `onClose` not called, when nothing is installed under the name or parent is none.
engine::Node* openOverlay(const std::string& name, engine::Node* parent, int zOrder, std::function<void()> onClose = {});

} // namespace Routes
