#pragma once

#include <functional>

namespace engine {
class Dictionary;
class Node;
}

// What a page of a screen folder asks of the main layer above it: another page, and the menu
// bar's badges redrawn. The main layer installs both when it is made; without one the call does
// nothing (a page shown outside a main scene).
namespace PageLinks {

using Switcher = std::function<void(int number, engine::Dictionary* params)>;

void setSwitcher(Switcher switcher);
void setBadgeRefresher(std::function<void()> refresher);
// Whether a page number can be opened now (pages of other folders may not be built yet).
void setPageChecker(std::function<bool(int number)> checker);

void switchTo(int number, engine::Dictionary* params = nullptr);

// A registered page or window made without switching to it (the event page adds the boss lists
// as its own children); none when the number is not registered or nothing is installed.
using Maker = std::function<engine::Node*(int number, engine::Dictionary* params)>;
void setMaker(Maker maker);
engine::Node* makePage(int number, engine::Dictionary* params = nullptr);
void refreshMenuBadges();
// False without a checker.
bool hasPage(int number);

} // namespace PageLinks
